// Holds a sleep inhibition until it is killed: `sleep_inhibit_probe SESSION SYSTEM`
// (bus addresses) prints "held N" (the service's number) once one is held.
#include <QCoreApplication>
#include <cstdio>

#include "platform/qt/DBusDesktop.h"

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    platform::DBusBuses buses(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    platform::DBusSleepInhibitor inhibitor(buses);
    QObject::connect(&inhibitor, &platform::DBusSleepInhibitor::held, [](platform::DBusSleepInhibitor::Service service) {
        std::printf("held %d\n", static_cast<int>(service));
        std::fflush(stdout);
    });
    inhibitor.Hold();
    return application.exec();
}

#include <QApplication>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CAppApp.h"
#include "app/CAppDlg.h"
#include "app/ScreenFit.h"
#include "app/Translations.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "controls/Accessibility.h"
#include "controls/SkinMenuStyle.h"
#include "platform/qt/DBusDesktop.h"
#include "platform/qt/DBusNotifications.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/X11SingleInstance.h"

int main(int argc, char** argv)
{
    app::IgnoreInvalidUserFolders();
#ifdef CLIPFORGE_BUILD_ENGINE
    app::UseBuildTreeEngine(CLIPFORGE_BUILD_FOLDER, CLIPFORGE_BUILD_ENGINE);
#endif
    // Wayland launchers pass it to let the new window, or the running one, take the focus.
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    const std::string activationToken = token ? token : "";
    // The files, as bytes.
    CAppApp::CommandLine commandLine =
        CAppApp::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), activationToken);
    // A later start hands its files to the running copy first: the window there starts
    // adding them while this start is still connecting to the window system to raise it.
    platform::X11SingleInstance instance;
    const bool locked = CAppApp::LockOrHandOver(instance, commandLine);
    // Qt would take arguments such as -style or -reverse for its own options; here every
    // argument names a file, so Qt sees the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    std::optional<QApplication> application(std::in_place, qtArgc, qtArgv);
    // A scale at which the main window's smallest size does not fit the screen (2x on a
    // 1280x720 screen) would put Convert out of reach: the program starts again at the
    // largest quarter step that fits, before it shows anything.
    if (const qreal factor = app::ScaleFactorToFit(CAppDlg::SmallestSize()); factor > 0) {
        application.reset();
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
        application.emplace(qtArgc, qtArgv);
    }
    InstallTranslations();
    skin::InstallSkinMenus(*application);
    skin::InstallAccessibleControls();
    platform::QtMessages messages(nullptr, app::kAppTitle);
    platform::QtShell shell;
    platform::DBusNotifications notifications(QString::fromUtf8(app::kAppTitle));
    // Sleep, the launcher's bar and the end of a batch, for every batch of this run.
    platform::DBusBuses buses({}, {});
    platform::DBusSleepInhibitor inhibitor(buses);
    platform::DBusLauncherEntry launcher(buses);
    platform::DBusPower power(buses);
    platform::InstalledDesktop() = {&inhibitor, &launcher, &power, [] { QCoreApplication::exit(0); }};
    CAppApp theApp(instance, messages, shell, notifications);
    theApp.SetCommandLine(std::move(commandLine));
    if (!theApp.InitInstance(locked))
        return 0;
    return theApp.Run();
}

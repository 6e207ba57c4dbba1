#include <QApplication>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CAppApp.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "controls/SkinMenuStyle.h"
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
    // Qt would take arguments such as -style or -reverse for its own options; here every
    // argument names a file, so Qt sees the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    skin::InstallSkinMenus(application);
    platform::X11SingleInstance instance;
    platform::QtMessages messages(nullptr, app::kAppTitle);
    platform::QtShell shell;
    platform::DBusNotifications notifications(QString::fromUtf8(app::kAppTitle));
    CAppApp theApp(instance, messages, shell, notifications);
    // The files, as bytes.
    theApp.ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), activationToken);
    if (!theApp.InitInstance())
        return 0;
    return theApp.Run();
}

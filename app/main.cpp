#include <QApplication>

#include "app/CAppApp.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "controls/SkinMenuStyle.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtShell.h"
#include "platform/qt/X11SingleInstance.h"

int main(int argc, char** argv)
{
#ifdef CLIPFORGE_BUILD_ENGINE
    app::UseBuildTreeEngine(CLIPFORGE_BUILD_FOLDER, CLIPFORGE_BUILD_ENGINE);
#endif
    QApplication application(argc, argv);
    skin::InstallSkinMenus(application);
    platform::X11SingleInstance instance;
    platform::QtMessages messages(nullptr, app::kAppTitle);
    platform::QtShell shell;
    CAppApp theApp(instance, messages, shell);
    if (!theApp.InitInstance())
        return 0;
    return theApp.Run();
}

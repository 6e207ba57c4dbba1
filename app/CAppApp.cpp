#include "app/CAppApp.h"

#include <QCoreApplication>

#include "app/CAppDlg.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "platform/SingleInstance.h"

CAppApp::CAppApp(platform::ISingleInstance& instance, platform::IMessages& messages, platform::IShell& shell)
    : instance(instance), messages(messages), shell(shell)
{
}

bool CAppApp::InitInstance()
{
    if (!instance.TryLock(kInstanceLock)) {
        instance.ActivateWindow(app::kMainWindowTitle);
        return false;
    }
    // An installed program carries its engine beside it; a new user's data folder gets
    // a copy, as an installer would have placed it.
    app::PlaceBundledEngine(app::JoinPath(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString(),
                                          app::kEngineFileName));
    return true;
}

int CAppApp::Run()
{
    CAppDlg window(messages, shell);
    window.exec();
    return 0;
}

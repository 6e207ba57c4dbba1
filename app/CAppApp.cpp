#include "app/CAppApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <climits>
#include <functional>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "app/BatchNotifier.h"
#include "app/CAppDlg.h"
#include "base/AppNames.h"
#include "base/PathServices.h"
#include "platform/SingleInstance.h"
#include "platform/qt/HandOverClient.h"
#include "profiles/Catalogue.h"

namespace {

// Runs `then` once, after the first paint of `window` has been handled.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget& window, std::function<void()> then) : QObject(&window), then(std::move(then))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && then) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, std::exchange(then, nullptr));
        }
        return false;
    }

private:
    std::function<void()> then;
};

// A window that wants the focus on Wayland needs the token of the start that asked.
void BringToFront(QWidget& window, const std::string& activationToken)
{
    if (!activationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // A dialog open over the window (Open, a question) keeps the keyboard: it comes to
    // the front with the window rather than losing the focus to it.
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = &window;
    front->raise();
    front->activateWindow();
}

// Replaces `path` whole, so a reader never sees half a list.
void WriteSourceList(const std::string& path, const std::vector<MediaFile>& sources)
{
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return;
    for (const MediaFile& source : sources)
        std::fwrite(source.sourcePath.c_str(), 1, source.sourcePath.size() + 1, file);
    if (std::fclose(file) == 0)
        std::rename(temporary.c_str(), path.c_str());
}

}  // namespace

CAppApp::CAppApp(platform::ISingleInstance& instance, platform::IMessages& messages, platform::IShell& shell,
                 platform::INotifications& notifications)
    : instance(instance), messages(messages), shell(shell), notifications(notifications)
{
}

std::vector<std::string> CAppApp::CommandLineFiles(const std::vector<std::string>& arguments,
                                                   const std::string& workingFolder, std::ostream& errors)
{
    std::vector<std::string> files;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The usual end of options, out of habit: there are none, and it names no file.
        if (argument.empty() || (i == 0 && argument == "--"))
            continue;
        if (argument[0] != '/' && workingFolder.empty()) {
            errors << "clipforge: " << argument << " is left out: the working folder cannot be read\n";
            continue;
        }
        const std::string path = app::NormalisedPath(argument[0] == '/' ? argument : workingFolder + "/" + argument);
        if (!platform::HandOverMessage::IsValidPath(path)) {
            errors << "clipforge: " << argument << " is left out: the name is too long\n";
            continue;
        }
        files.push_back(path);
    }
    return files;
}

CAppApp::CommandLine CAppApp::ReadCommandLine(const std::vector<std::string>& arguments,
                                              std::string activationToken)
{
    CommandLine read;
    read.files = CommandLineFiles(arguments, app::WorkingFolder(), std::cerr);
    // A token the running copy would refuse must not cost the files: it only asks for
    // the focus, and without it the window is still raised where the desktop allows.
    if (platform::HandOverMessage::IsValidToken(activationToken))
        read.activationToken = std::move(activationToken);
    return read;
}

void CAppApp::ParseCommandLine(const std::vector<std::string>& arguments, std::string activationToken)
{
    SetCommandLine(ReadCommandLine(arguments, std::move(activationToken)));
}

void CAppApp::SetCommandLine(CommandLine commandLine)
{
    files = std::move(commandLine.files);
    activationToken = std::move(commandLine.activationToken);
}

bool CAppApp::LockOrHandOver(platform::ISingleInstance& instance, const CommandLine& commandLine)
{
    if (instance.TryLock(kInstanceLock))
        return true;
    // The running window takes the files and comes to the front by itself.
    platform::HandOverMessage message;
    message.paths = commandLine.files;
    message.activationToken = commandLine.activationToken;
    if (!platform::HandOverClient::Send(platform::HandOverServer::SocketPath(kInstanceLock), message) &&
        !commandLine.files.empty())
        std::fprintf(stderr, "clipforge: the running copy could not be reached; the files were not added\n");
    return false;
}

bool CAppApp::InitInstance()
{
    return InitInstance(LockOrHandOver(instance, {files, activationToken}));
}

bool CAppApp::InitInstance(bool locked)
{
    const QString socket = platform::HandOverServer::SocketPath(kInstanceLock);
    if (!locked) {
        // On X11 the running window is also raised from here, which window managers
        // grant more readily.
        instance.ActivateWindow(app::kMainWindowTitle);
        return false;
    }
    // Without the socket later starts can still raise the window on X11.
    if (!handOver.Listen(socket))
        std::fprintf(stderr, "clipforge: files from later starts cannot be taken (no private runtime folder)\n");
    // An installed program carries its engine beside it; a new user's data folder gets
    // a copy, as an installer would have placed it.
    app::PlaceBundledEngine(app::JoinPath(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString(),
                                          app::kEngineFileName));
    return true;
}

void CAppApp::TakeHandOver(CAppDlg& window, const platform::HandOverMessage& message)
{
    window.AddFiles(message.paths);
    BringToFront(window, message.activationToken);
}

int CAppApp::Run()
{
    CAppDlg window(messages, shell);
    QObject::connect(&handOver, &platform::HandOverServer::handedOver, &window,
                     [&window](const platform::HandOverMessage& message) { TakeHandOver(window, message); });
    BatchNotifier notifier(notifications);
    QObject::connect(&window, &CAppDlg::batchEnded, &window,
                     [&notifier](int converted, int failed, const QString& firstFailure, int seconds) {
                         notifier.OnBatchEnded(converted, failed, firstFailure.toLocal8Bit().toStdString(), seconds);
                     });
    if (const char* listFile = std::getenv(kSourceListVariable)) {
        const std::string path = listFile;
        QObject::connect(&window, &CAppDlg::loadingFinished, &window,
                         [&window, path] { WriteSourceList(path, window.Sources()); });
    }
    // Once the window is up, as if its files had been chosen with Add Files.
    if (!files.empty())
        QTimer::singleShot(0, &window, [this, &window] { window.AddFiles(files); });
    // The user's presets stay off the first paint: they are read on a thread of their
    // own once the window has painted. Whatever needs them first (the format menu) waits
    // for that read in Catalogue::Instance().
    new AfterFirstPaint(window, [this] {
        userPresets = std::async(std::launch::async, [] { profiles::Catalogue::Instance(); });
    });
    window.exec();
    handOver.Close();
    if (userPresets.valid())
        userPresets.wait();
    return 0;
}

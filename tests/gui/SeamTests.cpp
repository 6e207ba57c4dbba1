// The Qt side of the desktop seams: real message boxes, closed the way a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <thread>

#include "gui/GuiTestSupport.h"
#include "platform/Shell.h"
#include "platform/qt/QtMessages.h"
#include "platform/qt/QtShell.h"

using namespace testsupport;

namespace {

struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onGuiThread = false;
};

// Clicks `button` in the next modal message box as soon as it is open, and records it.
void ClickWhenOpen(QMessageBox::StandardButton button, SeenBox& seen)
{
    QTimer::singleShot(0, [button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ClickWhenOpen(button, seen);  // not open yet: look again on the next turn
            return;
        }
        seen = {box->text(), box->windowTitle(), box->icon(), box->thread() == QApplication::instance()->thread()};
        box->button(button)->click();
    });
}

// Takes the addresses the desktop would have opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

TEST(QtMessagesTest, BoxesAndCaptions)
{
    platform::QtMessages messages(nullptr, "Brevonix Clipforge");
    struct Case {
        const char* caption;
        platform::IMessages::Icon icon;
        QMessageBox::StandardButton click;
        QMessageBox::Icon shownIcon;
        QString shownTitle;
    };
    const Case cases[] = {
        {"", platform::IMessages::Icon::Question, QMessageBox::Yes, QMessageBox::Question, "Brevonix Clipforge"},
        {"Clipforge", platform::IMessages::Icon::None, QMessageBox::No, QMessageBox::NoIcon, "Clipforge"},
    };
    for (const Case& c : cases) {
        SeenBox seen;
        ClickWhenOpen(c.click, seen);
        EXPECT_EQ(messages.AskYesNo("Proceed?", c.caption, c.icon), c.click == QMessageBox::Yes);
        EXPECT_EQ(seen.text, QStringLiteral("Proceed?"));
        EXPECT_EQ(seen.title, c.shownTitle);
        EXPECT_EQ(seen.icon, c.shownIcon);
    }
    SeenBox seen;
    ClickWhenOpen(QMessageBox::Ok, seen);
    messages.ShowMessage("Done.", "");
    EXPECT_EQ(seen.title, QStringLiteral("Brevonix Clipforge"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST(QtMessagesTest, WorkerBoxIsPostedToTheGuiThreadAndNeverBlocksTheWorker)
{
    platform::QtMessages messages(nullptr, "Brevonix Clipforge");
    std::atomic<bool> dismissed{false};
    std::atomic<bool> workerDone{false};
    // The worker runs while this (GUI) thread does not turn the event loop: had the box
    // been opened or waited for on the worker, the worker could not finish.
    std::thread worker([&] {
        messages.ShowMessageAsync("Failed to load engine, error code -1009.", "Converter", [&] { dismissed = true; });
        workerDone = true;
    });
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_FALSE(dismissed);

    SeenBox seen;
    ClickWhenOpen(QMessageBox::Ok, seen);
    ASSERT_TRUE(WaitFor([&] { return dismissed.load(); }));
    EXPECT_TRUE(seen.onGuiThread);
    EXPECT_EQ(seen.text, QStringLiteral("Failed to load engine, error code -1009."));
    EXPECT_EQ(seen.title, QStringLiteral("Converter"));
}

TEST(QtFileFilterTest, PairsBecomeQtFilters)
{
    struct Case {
        std::string filter, expected;
    };
    const Case cases[] = {
        {"Video Files|*.avi;*.mpg;*nsv|Audio Files|*.mp3|All Files|*.*||",
         "Video Files (*.avi *.mpg *nsv);;Audio Files (*.mp3);;All Files (*)"},
        {"Pictures|*.png||", "Pictures (*.png)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::QtFileFilter(c.filter), c.expected) << c.filter;
}

TEST(QtShellTest, OpeningAFolderSaysWhetherAFileBrowserTookIt)
{
    TempDir folder;
    platform::QtShell shell;
    // The desktop's launcher is looked up on first use: with none on the path, nothing can.
    {
        ScopedEnv noLauncher("PATH", folder.path());
        ScopedEnv noDesktop("XDG_CURRENT_DESKTOP", "");
        EXPECT_FALSE(shell.OpenFolder(folder.path()));
    }
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    EXPECT_TRUE(shell.OpenFolder(folder.path()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.path()))});
}

#include "SeamTests.moc"

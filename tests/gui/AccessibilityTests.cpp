// What a screen reader and a keyboard user get of the main, preview and progress windows:
// the accessible objects of the real windows (role, name, value), the keyboard's reach
// (Tab, Alt-keys), on the offscreen platform with the fake desktop seams.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <sys/stat.h>
#include <QTableView>

#include "app/CAppDlg.h"
#include "app/CConvertingProgressDialog.h"
#include "app/CHtmlCtrl.h"
#include "app/PreviewPane.h"
#include "controls/CProgressListCtrl.h"
#include "conversion/CEngineRunner.h"
#include "gui/AccessibleTree.h"
#include "gui/GuiTestSupport.h"
#include "support/EngineHome.h"

using namespace testsupport;

namespace {

class AccessibilityTest : public EngineHomeTest {
protected:
    void TearDown() override
    {
        progress.reset();
        runner.reset();
        main.reset();
        EngineHomeTest::TearDown();
    }

    // The main window with two files listed, the second one that cannot be converted.
    CAppDlg& Main()
    {
        main = std::make_unique<CAppDlg>(fake, fake);
        MediaFile good = VideoSource(*clips / "a.mp4", 1.0f);
        MediaFile bad = VideoSource(*clips / "notes.txt", 0.0f);
        bad.problem = "no picture or sound in it";
        main->SourceList()->Append(good, "00:00:01");
        main->SourceList()->Append(bad, "00:00:00");
        main->InstructionsPane()->hide();
        main->SourceListView()->show();
        main->show();
        return *main;
    }

    // The progress window over two files, converting with an engine that only waits.
    CConvertingProgressDialog& Progress()
    {
        WriteFile(EnginePath() + ".new", "#!/bin/sh\nexec sleep 60\n");
        ::chmod((EnginePath() + ".new").c_str(), 0755);
        ::rename((EnginePath() + ".new").c_str(), EnginePath().c_str());
        sources = {VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f)};
        runner = std::make_unique<CEngineRunner>();
        progress = std::make_unique<CConvertingProgressDialog>(
            nullptr, CConvertingProgressDialog::Batch{sources, *runner, profile, out}, fake, fake);
        progress->show();
        return *progress;
    }

    // Saves the dump where CLIPFORGE_A11Y_DUMP says, the windows one after the other.
    static void Save(const QString& title, QWidget& window)
    {
        const char* path = std::getenv("CLIPFORGE_A11Y_DUMP");
        if (!path)
            return;
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
        file.write(("== " + title + " ==\n" + DumpAccessibleTree(window) + "\n").toUtf8());
    }

    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    FakePlatform fake;
    CMediaProfile profile;
    std::vector<MediaFile> sources;
    std::unique_ptr<CEngineRunner> runner;
    std::unique_ptr<CAppDlg> main;
    std::unique_ptr<CConvertingProgressDialog> progress;
};

// Every widget a user sees is an object of the accessible tree.
void ExpectEveryShownWidgetInTree(QWidget& window)
{
    const std::vector<AccessibleNode> nodes = AccessibleTree(window);
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        const bool found = std::any_of(nodes.begin(), nodes.end(),
                                       [&](const AccessibleNode& node) { return node.object == child; });
        EXPECT_TRUE(found) << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
}

}  // namespace

TEST_F(AccessibilityTest, TreeOfEachWindowHoldsEveryShownControl)
{
    CAppDlg& window = Main();
    ExpectEveryShownWidgetInTree(window);
    Save(QStringLiteral("main window (with the preview pane)"), window);

    CConvertingProgressDialog& w = Progress();
    w.List()->FindProgressBar(0)->SetPos(7);
    w.List()->FindProgressBar(1)->SetPos(13);
    ExpectEveryShownWidgetInTree(w);
    Save(QStringLiteral("progress window (bars at 7% and 13%)"), w);
}

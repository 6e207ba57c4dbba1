// The progress window running batches through the real engine on short generated clips,
// on the offscreen platform with the fake desktop seams.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/stat.h>

#include "platform/qt/QtMessages.h"

#include "controls/CDrawStringLabel.h"
#include "controls/CLabel.h"
#include "controls/CProgressListCtrl.h"
#include "app/CConvertingProgressDialog.h"
#include "controls/NoticeLine.h"
#include "conversion/CEngineRunner.h"
#include "base/TimeSizeText.h"
#include "gui/GuiTestSupport.h"
#include "platform/Shell.h"
#include "profiles/CMediaProfile.h"
#include "runner/ProcessScan.h"
#include "support/EngineHome.h"

using namespace testsupport;
using Box = FakePlatform::Box;

namespace {

// ffmpeg reads the file through to its end without a complaint.
bool Playable(const std::string& path)
{
    // With -xerror ffmpeg gives up at the first error, and the null output decodes the streams
    // without writing them. At log level "error" whatever reaches stderr is a complaint, so both
    // the exit code and an empty stderr are asked for. The "file:" prefix keeps a colon in the
    // path from being read as a protocol.
    const ProgramResult r = RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-xerror", "-i",
                                        "file:" + path, "-f", "null", "-"});
    return r.exitCode == 0 && r.err.empty();
}

// Drives the progress window over a JobQueue and real CEngineRunner objects, with FakePlatform
// answering the questions. The window refers to the queue and the queue to the runners, so
// whatever replaces or ends them has to take the window first, then the queue, then the runners.
// Open() and OpenParallel() keep to that order, and so does TearDown().
class ProgressWindowTest : public EngineHomeTest {
protected:
    // The batch as the main window's session makes it, on runners of the test's.
    JobQueue& Batch(std::vector<MediaFile> files, std::vector<CEngineRunner*> runners)
    {
        // The window was built on a reference to the old queue, so it has to go before the queue
        // does. Both go before `sources` is replaced.
        window.reset();
        queue.reset();
        sources = std::move(files);
        QueuePolicy policy = QueuePolicy::Window();
        // One job at a time for each runner handed in: two runners give a batch that converts two
        // files side by side.
        policy.jobs = static_cast<int>(runners.size());
        queue = std::make_unique<JobQueue>(policy, runners);
        for (const MediaFile& source : sources)
            queue->Add(source, profile.Selected(), out);
        return *queue;
    }
    // Opens the window over `files` as the main window does: the runner works on the
    // owner's sources, the window on its copy.
    CConvertingProgressDialog& Open(std::vector<MediaFile> files)
    {
        // Batch() drops both as well, but that would be too late here: the next line destroys the
        // previous runner, to which the old queue still points.
        window.reset();
        queue.reset();
        runner = std::make_unique<CEngineRunner>();
        JobQueue& batch = Batch(std::move(files), {runner.get()});
        window = std::make_unique<CConvertingProgressDialog>(nullptr, batch, fake, fake);
        window->show();
        return *window;
    }
    // The same with more than one file at a time, on runners of the test's.
    CConvertingProgressDialog& OpenParallel(std::vector<MediaFile> files, int parallel)
    {
        window.reset();
        queue.reset();
        runner = std::make_unique<CEngineRunner>();
        std::vector<CEngineRunner*> runners{runner.get()};
        // Destroys the extra runners of an earlier call, which is allowed because the queue that
        // pointed to them went at the top.
        more.clear();
        for (int i = 1; i < parallel; ++i) {
            more.push_back(std::make_unique<CEngineRunner>());
            runners.push_back(more.back().get());
        }
        JobQueue& batch = Batch(std::move(files), runners);
        // This opener passes `desktop` as well, so a test that wants its own power or quit
        // services must fill that member before the call.
        window = std::make_unique<CConvertingProgressDialog>(nullptr, batch, fake, fake, desktop);
        window->show();
        return *window;
    }
    // Turns the event loop for up to a minute until the window hides itself. A window that stays
    // open for the user to read, as after a missing engine, makes this return false.
    bool Closed() { return WaitFor([this] { return !window->isVisible(); }, 60000); }
    // The runner's job has ended and said so; the event loop turns meanwhile.
    bool JobEnded()
    {
        // A deadline of "now" turns WaitForJobEnd() into a mere look. The waiting is left to
        // WaitFor(), so events the runner posts to this thread are delivered between the looks;
        // blocking in the runner would hold them up.
        return WaitFor([this] { return runner->WaitForJobEnd(std::chrono::steady_clock::now()); }, 20000);
    }
    // A runner that refuses every job: it is busy with one of its own, held before its
    // engine starts until the test ends.
    CEngineRunner& Refusing()
    {
        // The observer has its own shared pointer to the gate, so the gate outlives a worker
        // thread still waiting on it. It must be set before StartJob(), or the job could pass the
        // point where it is to be held.
        refusing.SetLaunchObserver([gate = gate] { gate->Wait(); });
        EXPECT_TRUE(refusing.StartJob({99, VideoSource(*clips / "a.mp4", 1.0f), profile, out, {}, false}));
        return refusing;
    }
    // Replaces the engine with a script; $out is the output path it is given.
    void StandInEngine(const std::string& script)
    {
        // The shell's "for out" loop walks over the arguments and leaves the last one in $out:
        // after "-x in.mp4 /o/a.mp4" it holds /o/a.mp4. The script is written beside the engine
        // and renamed over it, so the path never holds half a script, and if the path is a link,
        // the link is replaced and its target stays as it was.
        WriteFile(EnginePath() + ".new", "#!/bin/sh\nfor out; do :; done\n" + script + "\n");
        ::chmod((EnginePath() + ".new").c_str(), 0755);
        ::rename((EnginePath() + ".new").c_str(), EnginePath().c_str());
    }
    void TearDown() override
    {
        // Opened first, because a worker still held at the gate could not finish its job and
        // ending its runner might then wait for ever. The window and the queue follow while their
        // runners still exist; the runners themselves go with the fixture.
        gate->Open();
        window.reset();
        queue.reset();
        EngineHomeTest::TearDown();
    }

    // A latch between the test and a runner's worker thread. It opens once and stays open, so a
    // worker that arrives after Open() passes straight through.
    struct Gate {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        void Open()
        {
            std::lock_guard<std::mutex> guard(lock);
            open = true;
            opened.notify_all();
        }
        void Wait()
        {
            std::unique_lock<std::mutex> guard(lock);
            // The condition is checked under the lock before sleeping and after waking, which
            // covers both an Open() that came first and a spurious wake-up.
            opened.wait(guard, [&] { return open; });
        }
    };
    // The status texts of the rows from top to bottom, so that a whole batch can be compared in
    // one expectation.
    std::vector<QString> Statuses() const
    {
        std::vector<QString> statuses;
        for (int row = 0; row < window->List()->rowCount(); ++row)
            statuses.push_back(window->Status(row));
        return statuses;
    }

    // One fake fills two places in the window's constructor: the message boxes and the shell that
    // opens folders.
    FakePlatform fake;
    platform::Desktop desktop;  // OpenParallel's
    CMediaProfile profile;
    std::vector<MediaFile> sources;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Members are destroyed in reverse order of declaration, so the window goes first, then the
    // queue, then the runners, and the gate after them. Moving the runners below the queue would
    // break this for a test that ends without TearDown() having cleared them.
    std::unique_ptr<CEngineRunner> runner;
    std::vector<std::unique_ptr<CEngineRunner>> more;
    CEngineRunner refusing;
    std::unique_ptr<JobQueue> queue;
    std::unique_ptr<CConvertingProgressDialog> window;
};

}  // namespace

TEST_F(ProgressWindowTest, BatchOfOneRunsToTheEndAndOpensTheFolder)
{
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 1.0f)});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Clipforge"));
    // Read before the event loop has turned. Building and showing the window must therefore leave
    // the first file unstarted, and the figures below are still their initial values.
    EXPECT_EQ(w.Status(0), QStringLiteral("Not started"));
    EXPECT_EQ(w.List()->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(w.List()->item(0, 1)->text(), QStringLiteral("a.mp4"));
    const std::vector<QString> initial = {w.EstimatedText(), w.ElapsedText(), w.RemainingText(), w.ConvertedText()};
    EXPECT_EQ(initial, (std::vector<QString>{"0KB", "00:00:00", "00:00:00", "0KB"}));
    EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("Cancel"));

    ASSERT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Converting"); }));
    QString buttonAtQuestion;
    // The hook runs at the moment the question opens, which is the one way to see that the button
    // has already changed from Cancel to OK by then; after the answer the window is closed.
    fake.OnBox([&](const Box&) { buttonAtQuestion = w.CancelButton()->text(); });
    fake.AnswerQuestions({true});
    ASSERT_TRUE(Closed());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.Status(0), QStringLiteral("Compeleted"));
    EXPECT_EQ(w.List()->FindProgressBar(0)->GetPos(), 100);
    EXPECT_EQ(buttonAtQuestion, QStringLiteral("OK"));
    EXPECT_EQ(fake.Boxes(), (std::vector<Box>{{Box::Kind::Question,
                                               "Conversion completed! Do you want to view converted files?",
                                               "Brevonix Clipforge", platform::IMessages::Icon::Question}}));
    EXPECT_EQ(fake.OpenedFolders(), std::vector<std::string>{out});
    EXPECT_EQ(w.RemainingText(), QStringLiteral("00:00:00"));
    // The estimate now shows the real size of the output.
    const int64_t size = FileSizeOf(out + "/a.mp4");
    // Without this an empty output would let the comparison below pass on a size of zero.
    ASSERT_GT(size, 0);
    EXPECT_EQ(w.EstimatedText().toStdString(), FormatByteSize(size));
}

TEST_F(ProgressWindowTest, WithoutAFileManagerOpeningTheFolderSaysSo)
{
    // Set before the answer Yes, so that the attempt to open the folder fails and a second box, a
    // plain message, follows the question.
    fake.fileBrowser = false;
    Open({VideoSource(*clips / "a.mp4", 1.0f)});
    fake.AnswerQuestions({true});
    ASSERT_TRUE(Closed());
    ASSERT_EQ(fake.Boxes().size(), 2u);
    EXPECT_EQ(fake.Boxes()[1], (Box{Box::Kind::Message, platform::NoFileBrowserText(out), "Brevonix Clipforge"}));
    // The comparison above would accept whatever text NoFileBrowserText() returns, so the folder's
    // name is looked for separately.
    EXPECT_NE(fake.Boxes()[1].text.find(out), std::string::npos);
}

TEST_F(ProgressWindowTest, FailedFilesAreMarkedWithTheirReasonAndTheRestStillConverts)
{
    // The text file comes first on purpose: the row after it shows that a failure does not end the
    // batch.
    Open({VideoSource(*clips / "notes.txt", 0.0f), VideoSource(*clips / "a.mp4", 1.0f)});
    fake.AnswerQuestions({false});
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Error", "Compeleted"}));
    // A failed row's bar must not look finished.
    EXPECT_LT(window->List()->FindProgressBar(0)->GetPos(), 100);
    // The reason in plain words, with the path it is about; nothing on a converted row.
    const std::string reason = window->StatusTip(0).toStdString();
    // The reason has to name the source by its full path, while the engine's own program name,
    // which starts its lines on stderr, must not get through to the user.
    EXPECT_NE(reason.find(*clips / "notes.txt"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("cfengine"), std::string::npos) << reason;
    EXPECT_EQ(window->StatusTip(1), QString());
    // The last field holds the box's details: one line per failed file, made of its name and the
    // same reason the row shows as its tooltip. The converted a.mp4 adds no line.
    const Box question{Box::Kind::Question,
                       "Conversion completed, but 1 of 2 files failed. Do you want to view converted files?",
                       "Brevonix Clipforge", platform::IMessages::Icon::Question, "notes.txt: " + reason + "\n"};
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{question});
    EXPECT_TRUE(fake.OpenedFolders().empty());
    EXPECT_TRUE(Exists(out + "/a.mp4"));
}

TEST_F(ProgressWindowTest, WhenEveryFileFailsTheWindowSaysNoneWasConvertedAndWhy)
{
    struct Case {
        std::vector<MediaFile> files;
        const char* text;
    };
    // One file and several files have their own wording, so both are tried. The second case also
    // mixes two kinds of failure: a file that is no media and a path where nothing exists.
    const Case cases[] = {
        {{VideoSource(*clips / "notes.txt", 0.0f)}, "The file was not converted."},
        {{VideoSource(*clips / "notes.txt", 0.0f), VideoSource(*clips / "gone.mp4", 1.0f)}, "None of the 2 files was converted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        fake.ClearBoxes();
        Open(c.files);
        // No answer is queued, as no question is expected: with nothing converted there is no
        // folder worth viewing, and the window closes after its message.
        ASSERT_TRUE(Closed());
        const std::vector<Box> boxes = fake.Boxes();
        ASSERT_EQ(boxes.size(), 1u) << "no question about converted files";
        EXPECT_EQ(boxes[0].kind, Box::Kind::Message);
        EXPECT_EQ(boxes[0].text, c.text);
        // One line per file: its name and its reason.
        std::string details;
        for (int row = 0; row < static_cast<int>(c.files.size()); ++row)
            details += window->List()->item(row, 1)->text().toStdString() + ": " +
                       window->StatusTip(row).toStdString() + "\n";
        // The expected details were put together from what the list shows, so this proves that the
        // box and the rows agree, not what they say. The literal reason for gone.mp4 is checked
        // below for that.
        EXPECT_EQ(boxes[0].details, details);
        if (c.files.size() == 2) {
            EXPECT_NE(details.find("gone.mp4: input file not found: " + *clips / "gone.mp4"), std::string::npos)
                << details;
        }
        EXPECT_TRUE(fake.OpenedFolders().empty());
    }
}

TEST_F(ProgressWindowTest, AWarnedFileIsCompletedAndItsTooltipSaysWhy)
{
    // The script leaves an output and exits with 0, so the file counts as converted. The line on
    // stderr has the form "cfengine: warning: ..."; the tooltip is expected to hold what follows
    // that prefix.
    StandInEngine("echo data > \"$out\"; echo 'cfengine: warning: the source ends after 1.0 s of its declared 4.0 s' >&2");
    Open({VideoSource(*clips / "a.mp4", 4.0f)});
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Statuses(), std::vector<QString>{"Compeleted"});
    EXPECT_EQ(window->StatusTip(0), QStringLiteral("the source ends after 1.0 s of its declared 4.0 s"));
    // A warning is no failure: the question is the plain one, without a count of failed files.
    EXPECT_EQ(fake.Boxes().at(0).text, "Conversion completed! Do you want to view converted files?");
}

TEST_F(ProgressWindowTest, AMissingPieceEndsTheBatchWithOneMessage)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        std::string text;  // the start of the one message
        std::string named;  // what it must name
    };
    // The expected text stops where the reason starts in the engine's case, and before the reason
    // in ffmpeg's. `named` then asks for the path of the missing piece somewhere in the message.
    const Case cases[] = {
        {"engine", [&] { ::unlink(EnginePath().c_str()); },
         "Failed to load engine, error code -1009. Installation may be corrupted, please try to re-install the "
         "program\n\nNothing can be converted: the conversion engine is missing: ",
         EnginePath()},
        {"ffmpeg", [&] { ::setenv("CLIPFORGE_FFMPEG", (home / "no-ffmpeg").c_str(), 1); },
         "Nothing can be converted: ", home / "no-ffmpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(EnginePath().c_str());
        // The previous round may have removed the engine or left it in place; the unlink above
        // makes both alike before a fresh one is installed.
        InstallEngine();
        fake.ClearBoxes();
        // Broken after the installation and before Open(), so the batch meets the missing piece at
        // its very first file.
        c.breakIt();
        CConvertingProgressDialog& w =
            Open({VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f), VideoSource(*clips / "c.mp4", 1.0f)});
        ASSERT_TRUE(WaitFor([&] { return w.IsFinished(); }));
        ::unsetenv("CLIPFORGE_FFMPEG");
        // A fault that would hit all files alike marks the remaining rows too, instead of trying
        // them one by one and opening three boxes.
        EXPECT_EQ(Statuses(), (std::vector<QString>{"Error", "Error", "Error"}));
        const std::vector<Box> boxes = fake.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "Converter");
        // Compares just the first c.text.size() characters, since the message goes on with details
        // the case does not spell out.
        EXPECT_EQ(boxes[0].text.compare(0, c.text.size(), c.text), 0) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.named), std::string::npos) << boxes[0].text;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(w.StatusTip(row), w.StatusTip(0));
        // The last row was given the shared reason as well, so whichever row the user points at
        // names the missing piece.
        EXPECT_NE(w.StatusTip(2).toStdString().find(c.named), std::string::npos);
        // The rows stay readable until the user closes the window; OK asks nothing.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("OK"));
        // The batch is over, so the button closes the window without the abort question; the count
        // of boxes stays at the one message.
        w.CancelButton()->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(fake.Boxes().size(), 1u);
    }
}

TEST_F(ProgressWindowTest, AFileWhereTheDataFolderShouldBeIsNamedWithoutAdvisingAReinstall)
{
    // The folder has to be gone first, since a regular file cannot be written at the path of a
    // directory.
    RunProgram({"rm", "-rf", "--", DataFolder()});
    WriteFile(DataFolder(), "in the way");
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 1.0f)});
    ASSERT_TRUE(WaitFor([&] { return w.IsFinished(); }));
    const std::string reason = "the data folder cannot be created: " + DataFolder() +
                               ": a regular file stands where the folder should be; move it away or remove it, then "
                               "try again";
    // The whole text is compared, so advice to re-install the program would fail the test: the
    // user can cure this by moving the file away.
    EXPECT_EQ(fake.Boxes(), (std::vector<Box>{FakePlatform::Message("Nothing can be converted: " + reason + ".", "Converter")}));
    EXPECT_EQ(w.StatusTip(0).toStdString(), reason);
    // The program must leave the user's file as it found it, even though it stands in the way.
    EXPECT_EQ(ReadFile(DataFolder()), "in the way");
}

TEST_F(ProgressWindowTest, TheEndOfABatchIsAnnouncedOnceBeforeTheWindowSaysAnything)
{
    // What the batchEnded signal carried, together with the number of boxes opened by then. The
    // counts start at -1 so that an unset value cannot pass for "no files".
    struct Announcement {
        int converted = -1, failed = -1;
        std::string firstFailure;
        std::size_t boxesBefore = 0;
    };
    // `prepare` runs once the engine is installed and may be empty. `converted` and `failed` add
    // up to the number of files, rows never tried included.
    struct Case {
        const char* what;
        std::vector<MediaFile> files;
        std::function<void()> prepare;
        int converted, failed;
        int failedRow;  // whose name and tooltip make the first failure; -1: none
    };
    // In the second case rows 1 and 2 both fail and row 1 is the first of them: 1 converted, 2
    // failed, failedRow 1. In the third the engine is gone before the first file, so all 3 rows
    // count as failed and row 0 gives the reason.
    const Case cases[] = {
        {"every file converted", {VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f)}, {}, 2, 0, -1},
        {"two of three failed",
         {VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "notes.txt", 0.0f), VideoSource(*clips / "gone.mp4", 1.0f)},
         {}, 1, 2, 1},
        {"nothing could convert: the rows never tried count as failed",
         {VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f), VideoSource(*clips / "a.mp4", 1.0f)},
         [&] { ::unlink(EnginePath().c_str()); }, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(EnginePath().c_str());
        InstallEngine();
        fake.ClearBoxes();
        if (c.prepare)
            c.prepare();
        fake.AnswerQuestions({false});
        CConvertingProgressDialog& w = Open(c.files);
        std::vector<Announcement> seen;
        QObject::connect(&w, &CConvertingProgressDialog::batchEnded, &w,
                         [&](int converted, int failed, const QString& firstFailure) {
                             // The number of boxes is taken inside the slot. Zero here means the
                             // announcement came before the window's own message or question; a
                             // look after the batch could not tell the order.
                             seen.push_back({converted, failed, firstFailure.toStdString(), fake.Boxes().size()});
                         });
        // Waits for the box as well as for the end, because the announcement is compared with a
        // batch that has had its say to the user.
        ASSERT_TRUE(WaitFor([&] { return w.IsFinished() && !fake.Boxes().empty(); }));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].converted, c.converted);
        EXPECT_EQ(seen[0].failed, c.failed);
        EXPECT_EQ(seen[0].boxesBefore, 0u);
        const std::string first = c.failedRow < 0 ? std::string()
                                                  : w.List()->item(c.failedRow, 1)->text().toStdString() + ": " +
                                                        w.StatusTip(c.failedRow).toStdString();
        EXPECT_EQ(seen[0].firstFailure, first);
        // After a batch in which nothing could be converted the window stays open until OK is
        // pressed; in the other cases it may have closed by itself.
        if (w.isVisible())
            w.CancelButton()->click();
    }

    // Stopped by the user: no announcement.
    CConvertingProgressDialog& w = Open({VideoSource(LongClip(), 30.0f)});
    int announced = 0;
    QObject::connect(&w, &CConvertingProgressDialog::batchEnded, &w, [&] { ++announced; });
    // The batch must be running when it is cancelled, so that the missing announcement is due to
    // the user's stop and not to a batch that never began.
    ASSERT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Converting"); }));
    fake.AnswerQuestions({true});
    w.OnCancel();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(announced, 0);
}

TEST_F(ProgressWindowTest, TheNextFileStartsWhenTheEngineEndsNotAtATick)
{
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f),
                                         VideoSource(*clips / "a.mp4", 1.0f)});
    // With the tick far away, only the runner's events can move the batch on.
    w.SetTickInterval(3600 * 1000);
    // The tick is now an hour away (3600 * 1000 ms), while Closed() waits one minute, so a window
    // that relied on the tick to start the next file would time out here.
    fake.AnswerQuestions({false});
    ASSERT_TRUE(Closed());
    // The clock moves with the ticks, so an elapsed time still at zero below proves that none took
    // part. The source listed twice gets its second output under the name a(1).mp4.
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Compeleted", "Compeleted", "Compeleted"}));
    EXPECT_EQ(w.ElapsedText(), QStringLiteral("00:00:00")) << "a tick came after all";
    EXPECT_TRUE(Exists(out + "/a(1).mp4"));
}

TEST_F(ProgressWindowTest, TheRunningRowIsKeptInView)
{
    std::vector<MediaFile> many(12, VideoSource(*clips / "a.mp4", 1.0f));
    StandInEngine("echo data > \"$out\"");
    CConvertingProgressDialog& w = Open(many);
    fake.AnswerQuestions({false});
    std::vector<bool> visible;
    // job.index is the row whose engine has just ended. contains() with a rectangle asks for the
    // whole of it, so a row cut off at the edge of the viewport counts as not visible.
    QObject::connect(runner.get(), &CEngineRunner::JobEnded, &w, [&](const EngineJob& job) {
        const QRect row = w.List()->visualRect(w.List()->model()->index(job.index, 0));
        visible.push_back(w.List()->viewport()->rect().contains(row));
    });
    ASSERT_TRUE(Closed());
    // The last end reaches this connection after the window's own, which closes it.
    EXPECT_TRUE(WaitFor([&] { return visible.size() == 12; }, 10000));
    EXPECT_EQ(visible, std::vector<bool>(12, true));
}

TEST_F(ProgressWindowTest, CancelAsksAndYesStopsTheBatchAtOnce)
{
    CConvertingProgressDialog& w = Open({VideoSource(LongClip(), 30.0f), VideoSource(*clips / "a.mp4", 1.0f)});
    const std::string partial = out + "/long.mp4";
    // Waits for bytes on disk, not merely for the status: the checks after the abort need a
    // partial output that exists.
    ASSERT_TRUE(WaitFor([&] { return FileSizeOf(partial) > 0; }));

    // No, however it is asked: nothing changes.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Cancel button", [&] { w.CancelButton()->click(); }},
        {"Escape", [&] { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [&] { w.close(); }},
        {"Enter (not a way to close)", [&] { QTest::keyClick(&w, Qt::Key_Return); }},
    };
    // The boxes are cleared in every round, so after the loop the list holds what the last way,
    // Enter, brought up. That is why it must be empty below although the other ways did ask.
    for (const auto& [how, act] : ways) {
        SCOPED_TRACE(how);
        fake.ClearBoxes();
        fake.AnswerQuestions({false});
        act();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(runner->IsEngineBusy());
        // The second row staying at "Not started" shows that asking and being refused did not move
        // the batch on.
        EXPECT_EQ(Statuses(), (std::vector<QString>{"Converting", "Not started"}));
    }
    const Box abortQuestion{Box::Kind::Question, "Are you sure you want to abort the converting?", "Brevonix Clipforge",
                            platform::IMessages::Icon::None};
    EXPECT_TRUE(fake.Boxes().empty());  // Enter asked nothing

    fake.AnswerQuestions({true});
    w.CancelButton()->click();
    // Checked right after the click, with no waiting: the window hides at once and the engine's
    // end is awaited separately below.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(fake.Boxes(), std::vector<Box>{abortQuestion});
    // The engine ends in its own time, off the GUI thread.
    ASSERT_TRUE(JobEnded());
    EXPECT_FALSE(runner->IsEngineBusy());
    EXPECT_FALSE(runner->HasEngineProcess());
    EXPECT_EQ(runner->RunningJob().state, EngineJob::State::Aborted);
    EXPECT_GT(FileSizeOf(partial), 0);  // the partial output stays, and plays
    EXPECT_EQ(runner->RunningJob().partialOutput, EngineJob::PartialOutput::Kept);
    EXPECT_TRUE(Playable(partial));
    // The second file never starts, even after the window's timers would have fired.
    QTest::qWait(1500);
    EXPECT_FALSE(Exists(out + "/a.mp4"));
    // The first row keeps "Converting" after the abort: the closed window no longer follows the
    // job.
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Converting", "Not started"}));
}

TEST_F(ProgressWindowTest, RefusedStartStallsUntilCancelled)
{
    // The window is a local of the test, so it is destroyed before TearDown() drops the queue it
    // refers to. The same holds for the other tests that build it on the stack.
    CConvertingProgressDialog w(nullptr, Batch({VideoSource(*clips / "a.mp4", 1.0f)}, {&Refusing()}), fake, fake);
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Error"); }));
    EXPECT_EQ(fake.Texts(), std::vector<std::string>{"error"});
    // Longer than the window's one-second tick, so a window that went on by itself, retried or
    // closed would have shown it by now.
    QTest::qWait(1200);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.IsTicking());
    gate->Open();  // the refusing runner's own job may end now; the abort waits for it
    fake.AnswerQuestions({true});
    w.OnCancel();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(ProgressWindowTest, FiguresComeFromTheOutputSize)
{
    // 64-bit on purpose: 3 and 5 GiB do not fit in 32 bits, and the figures must not wrap there.
    constexpr int64_t GiB = int64_t(1) << 30;
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 30.0f)});
    // The job stays busy (its worker held before the engine starts) while a fake output
    // grows far past 2 GiB: 3 GiB after the first second, then 5 GiB. The engine has
    // said nothing of its progress, so the figures come from the size.
    runner->SetLaunchObserver([gate = gate] { gate->Wait(); });
    int ticks = 0;
    // Stands in for the look at the file and counts how often it is asked: the first call gives 3
    // GiB, the later ones 5 GiB. The clock reading two seconds below matches two calls, one for
    // each tick.
    w.SetFileSizeReader([&](const std::string&) { return (++ticks == 1 ? 3 : 5) * GiB; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
    EXPECT_TRUE(runner->IsEngineBusy());
    // 5 * 2^30 bytes read "5.0 GB", so the units go by 1024.
    EXPECT_EQ(w.ConvertedText(), QStringLiteral("5.0 GB"));
    // The estimate on screen is the preset's, not raised to what is written.
    EXPECT_EQ(w.EstimatedText().toStdString(), FormatByteSize(profile.EstimateOutputSize(30.0f)));
    // Far more is written than the estimate for 30 seconds, so the share is held at 100 and the
    // remaining time at zero instead of going past or below.
    EXPECT_EQ(w.List()->FindProgressBar(0)->GetPos(), 100);
    EXPECT_EQ(w.List()->FindProgressBar(0)->Text(), QStringLiteral("100%"));
    EXPECT_EQ(w.RemainingText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w.ElapsedText(), QStringLiteral("00:00:02"));
    // Opened before the cancel, so that the held worker can go on and see the abort.
    gate->Open();
    fake.AnswerQuestions({true});
    w.OnCancel();
}

TEST_F(ProgressWindowTest, BarsStayOnTheirCells)
{
    std::vector<MediaFile> many;
    for (int i = 0; i < 12; ++i)
        many.push_back(VideoSource(*clips / "notes.txt", 0.0f));
    // Refused from the start, so nothing runs while the list is moved about.
    CConvertingProgressDialog w(nullptr, Batch(many, {&Refusing()}), fake, fake);
    w.show();
    CProgressListCtrl& list = *w.List();
    // The bars are widgets laid over column 2, not part of the cells, so they have to be moved
    // whenever the cells move. This compares each bar's geometry with its cell's present
    // rectangle, rows scrolled out of view included.
    auto onCells = [&] {
        for (int row = 0; row < list.rowCount(); ++row) {
            const QRect cell = list.visualRect(list.model()->index(row, 2));
            if (list.FindProgressBar(row)->geometry() != cell)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(onCells());
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).height(), 22);

    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    EXPECT_TRUE(onCells()) << "after a vertical scroll";
    QTest::keyClick(list.viewport(), Qt::Key_Home);
    EXPECT_TRUE(onCells()) << "after keyboard scrolling";

    // Drag the divider between "File Name" and "Progress" 40 pixels to the right.
    QHeaderView& header = *list.horizontalHeader();
    // One pixel left of where column 2 begins is the last pixel of column 1, which lies within the
    // header's grip for resizing column 1.
    const int divider = header.sectionViewportPosition(2) - 1;
    const int y = header.height() / 2;
    QTest::mousePress(header.viewport(), Qt::LeftButton, {}, QPoint(divider, y));
    // Moved in two steps, as a hand would, so the bars have to follow during the drag and not just
    // after a single jump.
    QTest::mouseMove(header.viewport(), QPoint(divider + 20, y));
    QTest::mouseMove(header.viewport(), QPoint(divider + 40, y));
    QTest::mouseRelease(header.viewport(), Qt::LeftButton, {}, QPoint(divider + 40, y));
    // The column's 100 pixels plus the 40 dragged. It proves that the divider was really caught;
    // otherwise onCells() would pass on a list that never changed.
    EXPECT_EQ(header.sectionSize(1), 140);
    EXPECT_TRUE(onCells()) << "after a column divider was dragged";
    gate->Open();
    fake.AnswerQuestions({true});
    w.OnCancel();
}

TEST(ProgressBarTest, PaintsItsPercentInTwoColours)
{
    CTextProgressCtrl bar;
    bar.resize(150, 22);
    bar.SetRange(0, 100);
    struct Case {
        int position, shown;
        const char* text;
    };
    // Positions outside the range are held at its ends, in the value as well as in the text: -5
    // gives 0 and 250 gives 100.
    const Case cases[] = {{-5, 0, "0%"}, {0, 0, "0%"}, {50, 50, "50%"}, {100, 100, "100%"}, {250, 100, "100%"}};
    for (const Case& c : cases) {
        bar.SetPos(c.position);
        EXPECT_EQ(bar.GetPos(), c.shown);
        EXPECT_EQ(bar.Text(), QString::fromLatin1(c.text));
    }
    // The text is the share of the range and not the position itself: 2 of 3 is 66.7 percent,
    // shown as 67%.
    bar.SetRange(0, 3);
    bar.SetPos(2);
    EXPECT_EQ(bar.Text(), QStringLiteral("67%"));  // rounded to nearest

    bar.SetRange(0, 100);
    bar.SetPos(50);
    const QImage image = bar.grab().toImage();
    const QPalette& colours = bar.palette();
    // At 50% of 150 pixels the fill ends at 75, so x = 10 lies inside it and x = 140 outside. Both
    // points are far from the middle, so no stroke of the text is met there.
    EXPECT_EQ(image.pixelColor(10, 3), colours.color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(140, 3), colours.color(QPalette::Button));
    // The text: light (window-coloured) strokes over the filled half, dark (text-coloured)
    // strokes over the rest; glyphs are smoothed, so compare brightness.
    ASSERT_GT(qGray(colours.color(QPalette::Window).rgb()), 200);
    // The brightness limits used below, above 200 for light and below 100 for dark strokes, make
    // sense with a light palette only, so the test stops here under another one.
    ASSERT_LT(qGray(colours.color(QPalette::WindowText).rgb()), 60);
    bool windowOnFilled = false, textOnEmpty = false;
    for (int x = 1; x < 149; ++x) {
        for (int y = 2; y < 20; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The columns 74 and 75, where the two halves meet, are left out, since a smoothed
            // stroke there could belong to either side.
            windowOnFilled |= x < 74 && qGray(pixel.rgb()) > 200;
            textOnEmpty |= x > 75 && qGray(pixel.rgb()) < 100;
        }
    }
    EXPECT_TRUE(windowOnFilled);
    EXPECT_TRUE(textOnEmpty);
}

TEST_F(ProgressWindowTest, TheAbortQuestionHoldsTheBatchOverAFilesEnd)
{
    const Box abortQuestion{Box::Kind::Question, "Are you sure you want to abort the converting?", "Brevonix Clipforge",
                            platform::IMessages::Icon::None};
    const Box doneQuestion{Box::Kind::Question, "Conversion completed! Do you want to view converted files?",
                           "Brevonix Clipforge", platform::IMessages::Icon::Question};
    // `files` copies of one short clip are queued, `abort` is the answer to the question, and the
    // rest is what the window must show once it has closed.
    struct Case {
        const char* what;
        int files;
        bool abort;
        std::vector<QString> statuses;  // at the end
        std::vector<Box> boxes;
        QDialog::DialogCode result;
    };
    const Case cases[] = {
        {"No: the next file starts after the answer", 2, false, {"Compeleted", "Compeleted"},
         {abortQuestion, doneQuestion}, QDialog::Accepted},
        {"Yes: nothing more starts", 2, true, {"Compeleted", "Not started"}, {abortQuestion}, QDialog::Rejected},
        {"No on the last file: the batch ends after the answer", 1, false, {"Compeleted"},
         {abortQuestion, doneQuestion}, QDialog::Accepted},
        {"Yes on the last file: no completion question", 1, true, {"Compeleted"}, {abortQuestion},
         QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.ClearBoxes();
        CConvertingProgressDialog& w = Open(std::vector<MediaFile>(c.files, VideoSource(*clips / "a.mp4", 1.0f)));
        ASSERT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Converting"); }));
        // The user leaves the question open while the running file ends.
        std::vector<QString> whileAsked;
        std::size_t boxesWhileAsked = 0;
        bool engineBusyWhileAsked = true;
        // Runs inside OnCancel() while the abort question is open, and so plays a user who takes
        // long to answer. The completion question may come through the same hook, and is let by,
        // since its arrival must not overwrite what was noted here.
        fake.OnBox([&](const Box& box) {
            if (box.text != abortQuestion.text)
                return;
            EXPECT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Compeleted"); }));
            // Some more turns of the event loop give a queued event the chance to start the next
            // file or open another box too early, if anything would.
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            whileAsked = Statuses();
            boxesWhileAsked = fake.Boxes().size();
            engineBusyWhileAsked = runner->IsEngineBusy();
        });
        // The first answer goes to the abort question; the second declines to view the files,
        // should the batch run on to its completion question.
        fake.AnswerQuestions({c.abort, false});
        w.OnCancel();
        // The hook refers to variables of this round, so it is removed before they go out of
        // scope.
        fake.OnBox(nullptr);
        EXPECT_EQ(whileAsked[0], QStringLiteral("Compeleted"));
        if (c.files > 1) {
            EXPECT_EQ(whileAsked[1], QStringLiteral("Not started")) << "a file started while the user was asked";
        }
        EXPECT_FALSE(engineBusyWhileAsked);
        // The one box is the abort question itself; the completion question has to wait for its
        // answer.
        EXPECT_EQ(boxesWhileAsked, 1u) << "a box opened over the question";
        ASSERT_TRUE(Closed());
        EXPECT_EQ(w.result(), c.result);
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_EQ(fake.Boxes(), c.boxes);
    }
}

TEST_F(ProgressWindowTest, AnsweringTheRealQuestionAfterTheFileEndedLeavesNoBoxBehind)
{
    // The real message box, answered Yes once the running file has ended under it.
    platform::QtMessages boxes(nullptr, "Brevonix Clipforge");
    window.reset();
    runner = std::make_unique<CEngineRunner>();
    JobQueue& batch = Batch({VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "a.mp4", 1.0f)}, {runner.get()});
    window = std::make_unique<CConvertingProgressDialog>(nullptr, batch, boxes, fake);
    CConvertingProgressDialog& w = *window;
    w.show();
    ASSERT_TRUE(WaitFor([&] { return w.Status(0) == QStringLiteral("Converting"); }));
    QString askedText;
    QTimer user;
    user.setInterval(20);
    // The click on Cancel below does not return until the box is answered, so the answer has to
    // come from a timer that fires in the box's own event loop.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Keeps looking every 20 ms until the box is up and the first file has ended beneath it;
        // answering earlier would test an ordinary abort.
        if (!box || w.Status(0) != QStringLiteral("Compeleted"))
            return;
        askedText = box->text();
        user.stop();
        box->button(QMessageBox::Yes)->click();
    });
    user.start();
    w.CancelButton()->click();
    EXPECT_EQ(askedText, QString::fromLatin1(CConvertingProgressDialog::kAbortQuestion));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Compeleted", "Not started"}));
    // Lets events still queued from the file's end be handled, so that a box opened late would be
    // there to be found below.
    QCoreApplication::processEvents();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && qobject_cast<QMessageBox*>(top)) << top->windowTitle().toStdString();
    EXPECT_FALSE(runner->IsEngineBusy());
}

TEST_F(ProgressWindowTest, AStoppedEngineIsShownAsStalledAndCancelEndsItCleanly)
{
    struct Case {
        const char* what;
        bool wholeGroup;  // the engine's ffmpeg is stopped too
    };
    const Case cases[] = {{"the engine alone", false}, {"the engine and its ffmpeg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink((out + "/long.mp4").c_str());
        CConvertingProgressDialog& w = Open({VideoSource(LongClip(), 30.0f)});
        // Two quiet seconds are enough to count as stalled, which keeps the test short.
        w.SetStallSeconds(2);
        const std::string partial = out + "/long.mp4";
        // Bytes on disk and a live engine together mean that the work is under way, so stopping it
        // leaves a started output behind.
        ASSERT_TRUE(WaitFor([&] { return FileSizeOf(partial) > 0 && !scan::OurEngines().empty(); }));
        const pid_t engine = scan::OurEngines().front().pid;
        // A negative number addresses the process group with that id, which takes in the ffmpeg
        // the engine started; the plain id stops the engine alone.
        ASSERT_EQ(::kill(c.wholeGroup ? -engine : engine, SIGSTOP), 0);

        // The engine alone stopped: its ffmpeg may still write the whole file first.
        ASSERT_TRUE(WaitFor([&] { return w.Status(0).startsWith(QStringLiteral("no progress for ")); }, 90000))
            << w.Status(0).toStdString();
        EXPECT_EQ(w.StatusTip(0), QString::fromLatin1(CConvertingProgressDialog::kNoProgressTip));
        EXPECT_EQ(w.RemainingText(), QStringLiteral("unknown"));
        // The status is split at its spaces and the fields count from 0: "no", "progress", "for",
        // then the number of seconds as field 3.
        const int quiet = w.Status(0).section(' ', 3, 3).toInt();
        EXPECT_GE(quiet, 2);
        // It counts on while nothing moves.
        EXPECT_TRUE(WaitFor([&] { return w.Status(0).section(' ', 3, 3).toInt() > quiet; }, 5000));

        fake.AnswerQuestions({true});
        w.OnCancel();
        EXPECT_FALSE(w.isVisible());
        ASSERT_TRUE(JobEnded());
        EXPECT_TRUE(scan::OurEngines().empty());
        // Resumed and stopped properly: what is left plays.
        if (Exists(partial)) {
            EXPECT_TRUE(Playable(partial));
        }
        // With the engine alone stopped, its ffmpeg may have finished the file before the cancel,
        // so the fate of the partial output is fixed just for the case where both stood still.
        if (c.wholeGroup) {
            EXPECT_EQ(runner->RunningJob().partialOutput, EngineJob::PartialOutput::Kept);
        }
    }
}

TEST_F(ProgressWindowTest, CancelNeverWaitsForAnEngineThatDoesNotEnd)
{
    // An engine that ignores SIGTERM after it has claimed its output and written the
    // head of an MP4 whose index never comes.
    StandInEngine("trap '' TERM\n"
                  "printf '\\000\\000\\000\\030ftypisom\\000\\000\\002\\000isomiso2\\000\\000\\000\\010mdat' > \"$out\"\n"
                  "echo 'cfengine: progress: 1000/30000 ms' >&2\n"
                  "while :; do sleep 1; done");
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 30.0f)});
    const std::string partial = out + "/a.mp4";
    // The head is 32 bytes: an ftyp box of octal 030 = 24 bytes and the 8-byte header of an mdat
    // box. Since the trap is the script's first command, the full size on disk also means that
    // SIGTERM is already being ignored.
    ASSERT_TRUE(WaitFor([&] { return FileSizeOf(partial) == 32; }));
    fake.AnswerQuestions({true});
    w.OnCancel();
    EXPECT_FALSE(w.isVisible());
    // Had the GUI thread waited, the engine would be gone by now.
    EXPECT_TRUE(runner->IsEngineBusy());
    EXPECT_TRUE(runner->IsStopping());
    // The script loops for ever and ignores SIGTERM, so the job can end within the 20 seconds of
    // JobEnded() only if the runner goes beyond that signal.
    ASSERT_TRUE(JobEnded());
    EXPECT_EQ(runner->RunningJob().state, EngineJob::State::Aborted);
    // The unplayable partial output was this run's own: it is gone.
    EXPECT_EQ(runner->RunningJob().partialOutput, EngineJob::PartialOutput::Removed);
    EXPECT_FALSE(Exists(partial));
}

TEST_F(ProgressWindowTest, ASourceOfUnknownLengthShowsABusyBarAndTheSizeAsItGrows)
{
    // A raw H.264 stream says nothing of its length, and the probe found none.
    const std::string raw = *clips / "raw.h264";
    // Made where the suite keeps its clips and just if it is not there yet. Sixty seconds of video
    // give the conversion enough time for several sizes to be seen.
    if (!Exists(raw))
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=60", "-c:v", "libx264", "-preset",
                   "ultrafast", "-f", "h264", raw});
    CConvertingProgressDialog& w = Open({VideoSource(raw, 0.0f)});
    CTextProgressCtrl* bar = w.List()->FindProgressBar(0);
    std::vector<QString> sizes;  // the converted sizes shown while the bar was busy
    std::vector<QString> others;  // what else was shown then
    QTimer look;
    look.setInterval(50);
    // Looks at the window every 50 ms and skips the moments when the bar is not busy or nothing
    // has been written yet, so both lists describe the running conversion.
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!bar->IsBusy() || w.ConvertedText() == QStringLiteral("0KB"))
            return;
        // A size is noted when it differs from the last one, so two entries mean that the figure
        // changed on screen while the bar was busy.
        if (sizes.empty() || sizes.back() != w.ConvertedText())
            sizes.push_back(w.ConvertedText());
        // Overwritten at each look: the last state seen while busy is what gets compared, with no
        // estimate, no remaining time and no percentage on the bar.
        others = {w.EstimatedText(), w.RemainingText(), bar->Text()};
    });
    look.start();
    fake.AnswerQuestions({false});
    ASSERT_TRUE(Closed());
    look.stop();
    EXPECT_GE(sizes.size(), 2u) << "the converted size did not grow on screen";
    EXPECT_EQ(others, (std::vector<QString>{"unknown", "unknown", ""}));
    // Once done, the bar is full and the real size is shown.
    EXPECT_EQ(w.Status(0), QStringLiteral("Compeleted"));
    EXPECT_FALSE(bar->IsBusy());
    EXPECT_EQ(bar->GetPos(), 100);
    EXPECT_EQ(w.EstimatedText().toStdString(), FormatByteSize(FileSizeOf(out + "/raw.mp4")));
}

TEST_F(ProgressWindowTest, TwoAtATimeShowTwoBarsTheBatchFiguresAndTheNamesOfOneAtATime)
{
    // The same long clip twice makes the two outputs compete for one name while both are being
    // written. The short third file has to wait for a free runner.
    const std::vector<MediaFile> files = {VideoSource(LongClip(), 30.0f), VideoSource(LongClip(), 30.0f),
                                          VideoSource(*clips / "a.mp4", 1.0f)};
    CConvertingProgressDialog& w = OpenParallel(files, 2);
    ASSERT_TRUE(WaitFor([&] { return Statuses() == std::vector<QString>{"Converting", "Converting", "Not started"}; }));
    // Both rows move on their own bars; the figures speak for the three files.
    ASSERT_TRUE(WaitFor([&] {
        return w.List()->FindProgressBar(0)->GetPos() > 0 && w.List()->FindProgressBar(1)->GetPos() > 0;
    }, 30000));
    // The estimate on screen is the sum over the batch, the file not yet started included, and not
    // that of a single row.
    int64_t all = 0;
    for (const MediaFile& file : files)
        all += profile.EstimateOutputSize(file);
    EXPECT_EQ(w.EstimatedText().toStdString(), FormatByteSize(all));
    // The remaining time may read "unknown" at first, so the clock must have moved and a forecast
    // must be there before the end of the batch is awaited.
    ASSERT_TRUE(WaitFor([&] { return w.ElapsedText() != QStringLiteral("00:00:00") &&
                                     w.RemainingText() != QStringLiteral("unknown"); }, 10000));
    fake.AnswerQuestions({false});
    ASSERT_TRUE(Closed());
    EXPECT_EQ(Statuses(), (std::vector<QString>{"Compeleted", "Compeleted", "Compeleted"}));
    EXPECT_EQ(w.RemainingText(), QStringLiteral("00:00:00"));
    // The names one at a time would have given.
    for (const char* name : {"long.mp4", "long(1).mp4", "a.mp4"})
        EXPECT_TRUE(Exists(out + "/" + name)) << name;
    // At the end the converted figure must equal the real sizes of the three files added up, with
    // no share of one runner lost or counted twice.
    int64_t written = 0;
    for (const char* name : {"long.mp4", "long(1).mp4", "a.mp4"})
        written += FileSizeOf(out + "/" + name);
    EXPECT_EQ(w.ConvertedText().toStdString(), FormatByteSize(written));
    // No marker is left beside a finished output.
    EXPECT_EQ(scan::Entries(out).size(), 3u);
}

TEST_F(ProgressWindowTest, PauseStopsTheEnginesAndTheClockUntilResumedAndCancelStillAsks)
{
    CConvertingProgressDialog& w = Open({VideoSource(LongClip(), 30.0f)});
    const std::string output = out + "/long.mp4";
    // The clock must have left zero as well, so that a clock standing still later cannot be
    // mistaken for one that never ran.
    ASSERT_TRUE(WaitFor([&] { return FileSizeOf(output) > 0 && !scan::OurEngines().empty() &&
                                     w.ElapsedText() != QStringLiteral("00:00:00"); }));
    const pid_t engine = scan::OurEngines().front().pid;
    QTest::keyClick(&w, Qt::Key_Space);
    ASSERT_TRUE(w.IsPaused());
    EXPECT_EQ(w.PauseButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(w.Status(0), QStringLiteral("Paused"));
    // The state 'T' is a stopped process. At least two living members are asked for, the engine
    // and its ffmpeg; without that an emptied group would satisfy all_of.
    ASSERT_TRUE(WaitFor([&] {
        const auto group = scan::Living(scan::GroupMembers(engine));
        return group.size() >= 2 &&
               std::all_of(group.begin(), group.end(), [](const scan::ProcInfo& p) { return p.state == 'T'; });
    }, 10000)) << scan::Describe(scan::GroupMembers(engine));
    // Taken once the whole group has stopped: before that ffmpeg could still add to the file and
    // the comparison would fail for no reason.
    const QString clock = w.ElapsedText();
    const int64_t size = FileSizeOf(output);
    // Here the wait is meant to run out. Its 2.5 seconds cover two ticks of the clock, so a clock
    // that went on would be noticed.
    EXPECT_FALSE(WaitFor([&] { return w.ElapsedText() != clock || FileSizeOf(output) != size; }, 2500))
        << "the clock or the file moved while paused";

    // Closing while paused asks as Cancel does; No leaves it paused.
    fake.AnswerQuestions({false});
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.IsPaused());
    EXPECT_EQ(fake.Boxes().size(), 1u);

    w.PauseButton()->click();
    EXPECT_FALSE(w.IsPaused());
    EXPECT_EQ(w.PauseButton()->text(), QStringLiteral("Pause"));
    // This answer is for the completion question at the end; the one given above was used up by
    // the attempt to close.
    fake.AnswerQuestions({false});
    ASSERT_TRUE(Closed());
    EXPECT_EQ(w.Status(0), QStringLiteral("Compeleted"));
    EXPECT_TRUE(Playable(output));
}

TEST_F(ProgressWindowTest, AWhenDoneActionCountsDownInANoticeInsteadOfAskingAndCanBeCancelled)
{
    using Choice = WhenDone::Choice;
    // `actions` is what the power service must have been asked to do and `quits` whether the
    // program was told to end; with `cancel` neither may happen.
    struct Case {
        Choice choice;
        bool cancel;
        std::vector<platform::IPower::Action> actions;
        bool quits;
    };
    const Case cases[] = {
        {Choice::PowerOff, false, {platform::IPower::Action::PowerOff}, false},
        {Choice::Suspend, false, {platform::IPower::Action::Suspend}, false},
        {Choice::PowerOff, true, {}, false},
        {Choice::Quit, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WhenDone::kChoiceTexts[static_cast<int>(c.choice)]);
        // A fresh fake for each round, apart from `fake`, so that power actions do not add up over
        // the cases.
        FakePlatform power;
        bool quit = false;
        // Filled before OpenParallel(), which hands `desktop` to the new window.
        desktop = power.AsDesktop();
        desktop.quit = [&quit] { quit = true; };
        CConvertingProgressDialog& w = OpenParallel({VideoSource(*clips / "a.mp4", 1.0f)}, 1);
        EXPECT_EQ(w.WhenDoneBox()->currentText(), QStringLiteral("Do nothing"));
        w.WhenDoneBox()->setCurrentIndex(static_cast<int>(c.choice));
        w.Ending().SetOthersConverting([] { return false; });  // other suites' engines may run
        // Cancelled at leisure; otherwise the countdown runs fast.
        if (!c.cancel)
            w.Ending().SetStepInterval(5);
        NoticeLine* notice = w.CountdownNotice();
        ASSERT_TRUE(WaitFor([&] { return w.IsFinished() && notice->isVisible(); }, 60000));
        EXPECT_EQ(notice->Text().toStdString(), WhenDone::CountdownText(c.choice, WhenDone::kCountdownSeconds));
        // The choice is locked once the countdown runs, so the action announced in the notice is
        // the one that will be carried out.
        EXPECT_FALSE(w.WhenDoneBox()->isEnabled());
        // Whoever chose is away: nothing is asked.
        EXPECT_TRUE(fake.Boxes().empty());
        if (c.cancel) {
            ASSERT_NE(notice->ChoiceButton(0), nullptr);
            EXPECT_EQ(notice->ChoiceButton(0)->text(), QStringLiteral("Cancel"));
            // The notice's own button calls off the action and nothing more: the window stays,
            // with OK to close it.
            notice->ChoiceButton(0)->click();
            EXPECT_FALSE(w.Ending().IsCounting());
            EXPECT_FALSE(notice->isVisible());
            EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("OK"));
            w.CancelButton()->click();
        }
        // Already true where the countdown was cancelled; otherwise this waits for the fast
        // countdown to run out before the actions are compared.
        ASSERT_TRUE(WaitFor([&] { return !w.Ending().IsCounting(); }, 10000));
        EXPECT_EQ(power.PowerActions(), c.actions) << notice->Text().toStdString();
        EXPECT_EQ(quit, c.quits);
        // After a power action the window is still there; it is gone after Quit, and after the
        // click on OK in the cancelled case.
        EXPECT_EQ(w.isVisible(), !c.quits && !c.cancel);
        // One hold was taken during the batch and it has been let go again, so the window leaves
        // nothing behind that keeps the machine awake.
        EXPECT_FALSE(power.Holding());
        EXPECT_EQ(power.Holds(), 1);
        EXPECT_EQ(power.LauncherShares().back(), -1);
        window.reset();  // before the services it was given go
    }
}

TEST(PartialOutputTest, AnMp4WithoutItsIndexDoesNotPlay)
{
    TempDir folder;
    // An MP4 box is a 32-bit size, most significant byte first, a four-letter type and the body.
    // The size counts its own 8 bytes of header: box("mdat", "frames") says 14.
    const auto box = [](const std::string& type, const std::string& body) {
        const uint32_t size = static_cast<uint32_t>(8 + body.size());
        std::string head = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
        return head + type + body;
    };
    // The length is given because the literal holds zero bytes; without it the string would end at
    // the first of them.
    const std::string ftyp = box("ftyp", std::string("isom\0\0\2\0isomiso2", 16));
    // A 64-bit size: 1 in the 32-bit field, then the size after the type.
    const std::string bigMdat = std::string("\0\0\0\1mdat\0\0\0\0\0\0\0\x14", 16) + "data";
    struct Case {
        const char* what;
        std::string bytes;
        bool playable;
    };
    // A size of 0 means that the box runs to the end of the file, so no index can follow it. The
    // 64-bit box states 0x14 = 20 bytes, 16 of header and 4 of "data", and the index behind it is
    // found only if that long size is read. Data that is not MP4 counts as playable, as the rule
    // about the index does not apply to it.
    const Case cases[] = {
        {"empty", "", false},
        {"not MP4", "RIFF....AVI LIST", true},
        {"MP4 cut before its index", ftyp + box("mdat", "frames"), false},
        {"MP4 whose media box runs to the end", ftyp + std::string("\0\0\0\0mdat", 8) + "frames", false},
        {"MP4 with its index at the end", ftyp + box("mdat", "frames") + box("moov", "index"), true},
        {"MP4 with a 64-bit media box", ftyp + bigMdat + box("moov", "index"), true},
        {"MP4 with its index first", ftyp + box("moov", "index") + box("mdat", "frames"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "out.mp4";
        WriteFile(path, c.bytes);
        EXPECT_EQ(PartialOutputPlayable(path), c.playable);
    }
    // A file that does not exist is reported as not playable, like an empty one.
    EXPECT_FALSE(PartialOutputPlayable(folder / "gone.mp4"));
}

namespace {

// The device-pixel columns of `image` (a grab of the window) within `area` (logical)
// that hold dark text: the first and the last, or -1 and -1.
std::pair<int, int> InkedColumns(const QImage& image, const QRect& area)
{
    const qreal r = image.devicePixelRatio();
    // QRect's right and bottom are the last pixels inside, so 1 is added before scaling and taken
    // off after. At a ratio of 2 the logical columns 0 to 9 become 0 to 19; scaling the 9 alone
    // would give 18 and lose a column.
    const QRect pixels(QPoint(qRound(area.left() * r), qRound(area.top() * r)),
                       QPoint(qRound((area.right() + 1) * r) - 1, qRound((area.bottom() + 1) * r) - 1));
    int first = -1, last = -1;
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            // A single dark pixel marks the column as inked, so the rest of it is skipped. The
            // limit of 110 leaves out the lightest edges of smoothed glyphs.
            if (qGray(image.pixel(x, y)) < 110) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace

// Each figure's caption ends well before its value starts, as drawn (the suite also runs
// at QT_SCALE_FACTOR 2).
TEST_F(ProgressWindowTest, CaptionsEndBeforeTheirValues)
{
    CConvertingProgressDialog& w = Open({VideoSource(*clips / "a.mp4", 30.0f)});
    // Holds the engine back, so the picture is taken of a window whose figures do not change.
    runner->SetLaunchObserver([gate = gate] { gate->Wait(); });
    const QImage shot = w.grab().toImage();
    const qreal r = shot.devicePixelRatio();
    int seen = 0;
    for (const CLabel* caption : w.findChildren<CLabel*>()) {
        // The buddy ties a caption to its value. Labels without one, or with a buddy that is no
        // CDrawStringLabel, are not captions of a figure.
        const QWidget* value = caption->buddy();
        if (!value || !qobject_cast<const CDrawStringLabel*>(value))
            continue;
        ++seen;
        SCOPED_TRACE(caption->text().toStdString());
        // The caption's text fits its label (a cut caption would end at its label's edge).
        EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
        const QRect row = caption->geometry().united(value->geometry());
        // The caption is searched from the left edge of the pair up to where the value's widget
        // begins, so ink running beyond the caption's own label is found too.
        const auto [captionStart, captionEnd] = InkedColumns(shot, QRect(row.left(), row.top(), value->x() - row.left(), row.height()));
        const auto [valueStart, valueEnd] = InkedColumns(shot, value->geometry());
        ASSERT_GE(captionStart, 0);
        ASSERT_GE(valueStart, 0);
        // The columns are device pixels, so the gap of 5 logical pixels is scaled by the same
        // ratio; at a scale of 2 it has to be 10.
        EXPECT_GE(valueStart - captionEnd, 5 * r) << "caption ends at " << captionEnd << ", value starts at " << valueStart;
    }
    // The four figures are the estimated, elapsed, remaining and converted ones. Without the
    // count, a caption that lost its buddy would be skipped unnoticed.
    EXPECT_EQ(seen, 4);
    gate->Open();
    fake.AnswerQuestions({true});
    w.OnCancel();
}

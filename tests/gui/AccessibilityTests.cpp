// What a screen reader and a keyboard user get of the main, preview and progress windows:
// the accessible objects of the real windows (role, name, value), the keyboard's reach
// (Tab, Alt-keys), on the offscreen platform with the fake desktop seams.
#include <gtest/gtest.h>

#include <QAccessible>
#include <set>
#include <QAccessibleTableInterface>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <sys/stat.h>
#include <QTableView>

#include "app/CAppDlg.h"
#include "app/CConvertingProgressDialog.h"
#include "conversion/QueuePolicy.h"
#include "app/CHtmlCtrl.h"
#include "app/PreviewPane.h"
#include "controls/Mnemonics.h"
#include "controls/CButtonST.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/CProgressListCtrl.h"
#include "controls/Contrast.h"
#include <QHeaderView>
#include <QStyle>
#include "conversion/CEngineRunner.h"
#include "gui/AccessibleTree.h"
#include "gui/GuiTestSupport.h"
#include "preview/VideoArea.h"
#include "support/EngineHome.h"

using namespace testsupport;

namespace {

// The windows are members instead of locals, so a test can open them through the helpers and go on
// using references to them. A reference from Main() or Progress() holds until the same helper is
// called again or the member is reset.
class AccessibilityTest : public EngineHomeTest {
protected:
    void TearDown() override
    {
        // Users go before what they use: the progress window works on the queue, and the queue
        // holds a plain pointer to the runner. The windows must also be gone before the base class
        // clears up.
        progress.reset();
        queue.reset();
        runner.reset();
        main.reset();
        EngineHomeTest::TearDown();
    }

    // The main window with two files listed, the second one that cannot be converted;
    // or with none, so that Convert and Play only say so.
    CAppDlg& Main(bool withFiles = true)
    {
        main = std::make_unique<CAppDlg>(fake, fake);
        if (!withFiles) {
            main->show();
            return *main;
        }
        MediaFile good = VideoSource(*clips / "a.mp4", 1.0f);
        MediaFile bad = VideoSource(*clips / "notes.txt", 0.0f);
        bad.problem = "no picture or sound in it";
        main->SourceList()->Append(good, "00:00:01");
        main->SourceList()->Append(bad, "00:00:00");
        // The files went straight into the list, so the change from the instructions to the list
        // is made by hand here. Without it the tests that measure or tab through the list would
        // find it hidden.
        main->InstructionsPane()->hide();
        main->SourceListView()->show();
        main->show();
        return *main;
    }

    // The progress window over two files, converting with an engine that only waits.
    CConvertingProgressDialog& Progress()
    {
        // The script is written and made executable under another name, then renamed over the
        // engine. A rename replaces the name in one step, so the engine path never holds a
        // half-written or non-executable script. With exec the shell becomes the sleep itself, so
        // stopping the process leaves no child behind; 60 s outlasts the longest wait in these
        // tests, 10 s.
        WriteFile(EnginePath() + ".new", "#!/bin/sh\nexec sleep 60\n");
        ::chmod((EnginePath() + ".new").c_str(), 0755);
        ::rename((EnginePath() + ".new").c_str(), EnginePath().c_str());
        sources = {VideoSource(*clips / "a.mp4", 1.0f), VideoSource(*clips / "b.mkv", 1.0f)};
        runner = std::make_unique<CEngineRunner>();
        // The queue is handed a plain pointer and the fixture stays the owner, so the runner has
        // to be made before the queue.
        queue = std::make_unique<JobQueue>(QueuePolicy::Window(), std::vector<CEngineRunner*>{runner.get()});
        for (const MediaFile& source : sources)
            queue->Add(source, profile.Selected(), out);
        // Without a parent widget the window belongs to the unique_ptr alone, and a test can close
        // it with reset() while the main window stays.
        progress = std::make_unique<CConvertingProgressDialog>(nullptr, *queue, fake, fake, fake.AsDesktop());
        progress->show();
        return *progress;
    }

    // Saves the dump where CLIPFORGE_A11Y_DUMP says, the windows one after the other.
    static void Save(const QString& title, QWidget& window)
    {
        const char* path = std::getenv("CLIPFORGE_A11Y_DUMP");
        if (!path)
            return;
        // Opened for appending, so the second window's dump follows the first, and a file left
        // from an earlier run grows. A failed ASSERT here returns from Save only; the test that
        // called it goes on.
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::Append | QIODevice::Text));
        file.write(("== " + title + " ==\n" + DumpAccessibleTree(window) + "\n").toUtf8());
    }

    // Declared before the profile and the windows because members are made in this order: the
    // configuration folder must already point into the test's home when they are constructed. On
    // destruction it is the last of them to go.
    ScopedEnv configVar{"XDG_CONFIG_HOME", home / "config"};
    // Stands before the windows that are given it, so it is still there when they are destroyed.
    FakePlatform fake;
    CMediaProfile profile;
    std::vector<MediaFile> sources;
    std::unique_ptr<CEngineRunner> runner;
    std::unique_ptr<JobQueue> queue;
    std::unique_ptr<CAppDlg> main;
    std::unique_ptr<CConvertingProgressDialog> progress;
};

// Every widget a user sees is an object of the accessible tree.
void ExpectEveryShownWidgetInTree(QWidget& window)
{
    // The tree is read once and compared by object, so a widget counts as present whatever role or
    // name it has there.
    const std::vector<AccessibleNode> nodes = AccessibleTree(window);
    // Only the window's own children are looked at; a widget nested deeper is not checked here.
    // Hidden ones are passed over, since nothing is promised for them.
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        const bool found = std::any_of(nodes.begin(), nodes.end(),
                                       [&](const AccessibleNode& node) { return node.object == child; });
        EXPECT_TRUE(found) << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
}

// One control and what must be heard of it. An empty value or key is an expectation too: the
// control must then report none.
struct Expected {
    const char* what;
    QWidget* widget;
    QAccessible::Role role;
    std::string name;
    std::string value;
    std::string key;  // the press action's key binding
};

void ExpectSpoken(const std::vector<Expected>& table)
{
    // Names must differ within one table, that is within one window. Both windows have a "Pause",
    // which is fine because each is checked by its own call. Keys may repeat: Play and Pause share
    // Alt+P.
    std::set<std::string> names;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.what);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(e.widget);
        // A widget without an accessible object ends the whole table, so the entries after it stay
        // unchecked until that is mended.
        ASSERT_NE(node, nullptr);
        // Compared as words, so a failure prints the names of the roles and not their numbers.
        EXPECT_EQ(RoleName(node->role()), RoleName(e.role));
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), e.name);
        EXPECT_EQ(SpokenValue(node).toStdString(), e.value);
        EXPECT_EQ(KeyBindings(node).toStdString(), e.key);
        // insert() reports false for a name already in the set, which is how the second of two
        // like-named controls is caught.
        EXPECT_TRUE(names.insert(e.name).second) << "two controls named " << e.name;
        // What can be worked can be reached with the keyboard.
        if (e.role == QAccessible::Button || e.role == QAccessible::Slider || e.role == QAccessible::Table)
            EXPECT_TRUE(node->state().focusable);
    }
}

// Makes `window` the active one, as a user's click would.
void Activate(QWidget& window)
{
    window.activateWindow();
    // activateWindow() only asks the window system, which may take its time or do nothing; this
    // call makes Qt itself treat the window as active. Key presses and focus need that. If the
    // wait fails, only this helper returns, not the test.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The widgets that Tab visits from `start`, up to the first that comes round again.
std::vector<QWidget*> TabCycle(QWidget& window, QWidget* start)
{
    start->setFocus(Qt::TabFocusReason);
    // The start is entered first and the widget that closes the round is entered again at the end,
    // so a round of four stops gives five entries, the first and the last alike.
    std::vector<QWidget*> visited{start};
    // The limit ends the walk should the focus never come back to a widget already seen.
    for (int k = 0; k < 40; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Three things end the walk: no focus at all, focus outside the window, and a widget
        // already visited. That last widget is still recorded, so a round that closes on anything
        // but the start shows up as a wrong last name.
        if (!now || !window.isAncestorOf(now) || std::find(visited.begin(), visited.end(), now) != visited.end()) {
            visited.push_back(now);
            break;
        }
        visited.push_back(now);
    }
    return visited;
}

std::vector<std::string> Names(const std::vector<QWidget*>& widgets)
{
    std::vector<std::string> names;
    // A lost focus arrives here as a null pointer and becomes "(none)", so the comparison fails
    // with a readable list instead of a crash.
    for (QWidget* widget : widgets)
        names.push_back(widget ? QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString()
                               : "(none)");
    return names;
}

// Closes each popup menu as soon as it shows, so that a button that opens one returns.
class MenuCloser {
public:
    MenuCloser()
    {
        // A menu run with exec() keeps its own event loop and does not return to the click until
        // it closes. Timers still fire in that loop, so this one can close the menu from within.
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Only a QMenu is closed, and only the topmost popup at each tick; a menu beneath it
            // would go at a later one.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ++closed;
                menu->close();
            }
        });
        timer.start();
    }
    // Read by the test at the end, to tell how many presses really opened a menu.
    int closed = 0;

private:
    QTimer timer;
};

// With CLIPFORGE_A11Y_SHOTS naming a folder (and the suite on a real X display), the
// screen as it is now goes there as `name`.png, for a person to look at.
void Screenshot(QWidget& window, const std::string& name)
{
    const char* folder = std::getenv("CLIPFORGE_A11Y_SHOTS");
    if (!folder)
        return;
    // The picture is taken of the whole screen by another program, so the window must be on top,
    // exposed and drawn first. repaint() draws at once and sync() lets the display catch up;
    // otherwise the picture could show an older state.
    window.raise();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QApplication::sync();
    const std::string command = "import -window root '" + std::string(folder) + "/" + name + ".png'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A dark desktop palette (the colours of a common dark theme).
QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(0x31, 0x36, 0x3b), text(0xef, 0xf0, 0xf1);
    // setColor() without a colour group sets the active, inactive and disabled colours alike, so
    // the measured colours do not depend on whether the window is active.
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, text);
    dark.setColor(QPalette::ToolTipBase, window);
    dark.setColor(QPalette::ToolTipText, text);
    // The shades for bevels keep their order around the button colour: Light and Midlight are
    // brighter than it, Mid, Dark and Shadow ever darker.
    dark.setColor(QPalette::Light, QColor(0x47, 0x50, 0x57));
    dark.setColor(QPalette::Midlight, QColor(0x3c, 0x43, 0x4a));
    dark.setColor(QPalette::Dark, QColor(0x1b, 0x1e, 0x21));
    dark.setColor(QPalette::Mid, QColor(0x26, 0x2a, 0x2e));
    dark.setColor(QPalette::Shadow, QColor(0x0e, 0x0f, 0x10));
    return dark;
}

// The defaults are those of an area with nothing in it: a colour against itself has a contrast of
// 1. An empty measurement therefore fails the stroke check in ExpectReadable.
struct Measured {
    double ratio = 1.0;
    int strokes = 0;  // pixels that differ from the area's ground: the text is there
};

// The contrast of the text in `area` of a rendering: between its lightest and its
// darkest pixel (the strokes' cores and the ground, or a halo ringing the strokes).
Measured TextContrast(const QImage& image, const QRect& area)
{
    // An area partly outside the picture is cut to it; one wholly outside leaves no pixels, and
    // the defaults are returned.
    const QRect inside = area.intersected(image.rect());
    std::map<QRgb, int> counts;
    QRgb lightest = 0, darkest = 0;
    // Both start outside the range of a luminance, 0 to 1, so the first pixel sets the lightest
    // and the darkest at once.
    double high = -1, low = 2;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The alpha byte is set to full so that pixels of one colour are counted under one
            // key.
            const QRgb pixel = image.pixel(x, y) | 0xFF000000;
            ++counts[pixel];
            const double luminance = skin::RelativeLuminance(pixel);
            if (luminance > high)
                high = luminance, lightest = pixel;
            if (luminance < low)
                low = luminance, darkest = pixel;
        }
    Measured m;
    if (counts.empty())
        return m;
    // The commonest colour is taken for the ground. This holds as long as the strokes cover less
    // of the area than the ground does, so areas should not be drawn too tightly around bold text.
    const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    // Pixels close to the ground, such as the faint edges of smoothed letters, are not counted. Of
    // 100 pixels with 90 of ground, 6 at a ratio of 10 and 4 at 1.2, the strokes are 6.
    for (const auto& [pixel, count] : counts)
        if (skin::ContrastRatio(pixel, ground) > 1.5)
            m.strokes += count;
    m.ratio = skin::ContrastRatio(lightest, darkest);
    return m;
}

struct TextArea {
    std::string what;
    QWidget* widget;
    QRect area;  // in the widget
};

// Measured on the whole window as drawn, so that a transparent text stands on what
// shows through it.
void ExpectReadable(const std::string& palette, QWidget& window, const std::vector<TextArea>& texts)
{
    // grab() renders the window and its children into a picture in memory, so nothing needs to be
    // visible on a screen.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const TextArea& t : texts) {
        SCOPED_TRACE(palette + ": " + t.what);
        // The area is given in the widget's coordinates and the picture is the window's, so it is
        // moved by the widget's place in the window. For list cells the widget has to be the
        // viewport, since that is what their rectangles refer to.
        const QRect area(t.widget->mapTo(&window, t.area.topLeft()), t.area.size());
        const Measured m = TextContrast(shot, area.translated(shot.rect().topLeft()));
        // Checked apart from the ratio, so that a failure tells a missing text from one that is
        // merely too faint.
        EXPECT_GE(m.strokes, 8) << "no text there";
        EXPECT_GE(m.ratio, skin::kMinimumContrast);
    }
}

QLabel* Caption(QWidget& window, const char* text)
{
    // Matches the whole text, colon included, at any depth. The callers use the result at once
    // without a null check, so a caption reworded in a window has to be reworded in the tests too.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == QLatin1String(text))
            return label;
    return nullptr;
}

// Where the text of a button sits: inside its bevel.
QRect Inner(QWidget* widget)
{
    // The light and dark edges of the bevel would otherwise be measured as if they were text, and
    // could lend a faint label their contrast.
    return widget->rect().adjusted(CButtonST::kTextMargin + 1, CButtonST::kTextMargin + 1,
                                   -CButtonST::kTextMargin - 1, -CButtonST::kTextMargin - 1);
}

}  // namespace

TEST_F(AccessibilityTest, EveryTextStandsOutUnderLightAndDarkPalettes)
{
    const QPalette before = QApplication::palette();
    const std::pair<std::string, QPalette> palettes[] = {{"light", QApplication::style()->standardPalette()},
                                                         {"dark", DarkPalette()}};
    for (const auto& [name, palette] : palettes) {
        // Set before the windows are made, so both are created and drawn under the palette being
        // measured.
        QApplication::setPalette(palette);
        CAppDlg& m = Main();
        QTableView* view = m.SourceListView();
        QHeaderView* header = view->horizontalHeader();
        // The rectangle is drawn in by two pixels at the sides and one above and below, to keep
        // grid lines and neighbouring cells out of the measurement.
        auto cell = [&](int row, int column) {
            return view->visualRect(view->model()->index(row, column)).adjusted(2, 1, -2, -1);
        };
        // The same inset for a header section: one at 100 that is 80 wide is measured from 102
        // over 76 pixels.
        auto section = [&](int column) {
            return QRect(header->sectionViewportPosition(column) + 2, 1, header->sectionSize(column) - 4,
                         header->height() - 2);
        };
        ExpectReadable(name, m, {
            {"a file's duration", view->viewport(), cell(0, 1)},
            {"a file's estimate", view->viewport(), cell(0, 2)},
            {"an unusable file's duration", view->viewport(), cell(1, 1)},
            {"an unusable file's estimate", view->viewport(), cell(1, 2)},
            {"the list's header", header, section(1)},
            {"Output Format:", Caption(m, "Output Format:"), Caption(m, "Output Format:")->rect()},
            {"Output Path:", Caption(m, "Output Path:"), Caption(m, "Output Path:")->rect()},
            {"the output path", m.OutputPathBox(), m.OutputPathBox()->rect().adjusted(3, 3, -3, -3)},
            {"the preset's name", m.FormatButton(), m.FormatButton()->rect().adjusted(4, 3, -30, -3)},
            {"Add Files", m.AddFilesButton(), Inner(m.AddFilesButton())},
            {"Browse", m.BrowseButton(), Inner(m.BrowseButton())},
            {"Convert", m.ConvertButton(), Inner(m.ConvertButton())},
        });
        Screenshot(m, "a11y-main-" + name);

        CConvertingProgressDialog& w = Progress();
        CProgressListCtrl* list = w.List();
        CTextProgressCtrl* bar = list->FindProgressBar(0);
        // Half full, so the edge of the fill runs through the percentage in the middle, and its
        // two parts stand on different grounds. They are measured one by one below, since a good
        // half could hide a bad one.
        bar->SetPos(50);
        // Without the bar's one-pixel frame. For a bar 102 wide this is 1 to 100, with the centre
        // at 50: the left half covers 1 to 50 and the right half 51 to 100.
        const QRect inner = bar->rect().adjusted(1, 1, -1, -1);
        auto row = [&](int r, int column) {
            return list->visualRect(list->model()->index(r, column)).adjusted(2, 1, -2, -1);
        };
        std::vector<TextArea> texts = {
            {"a row's number", list->viewport(), row(0, 0)},
            {"a row's file name", list->viewport(), row(0, 1)},
            {"a row's status", list->viewport(), row(1, 3)},
            {"the percentage over the fill", bar, QRect(inner.left(), inner.top(), inner.width() / 2, inner.height())},
            {"the percentage beside the fill", bar, QRect(inner.center().x() + 1, inner.top(), inner.width() / 2,
                                                          inner.height())},
            {"Cancel", w.CancelButton(), w.CancelButton()->rect().adjusted(4, 3, -4, -3)},
        };
        for (const char* caption : {"Time Elapsed:", "Time Remaining:", "Converted Size:", "Estimated Size:"}) {
            // The value is found as the caption's buddy, the same link that gives the value its
            // accessible name.
            QLabel* label = Caption(w, caption);
            texts.push_back({caption, label, label->rect()});
            texts.push_back({std::string(caption) + " value", label->buddy(), label->buddy()->rect()});
        }
        ExpectReadable(name, w, texts);
        Screenshot(w, "a11y-progress-" + name);
        progress.reset();
        runner.reset();
        main.reset();
    }
    // The palette belongs to the whole application, so later tests would run in dark colours
    // without this. Nothing above leaves the test early.
    QApplication::setPalette(before);
}

TEST_F(AccessibilityTest, EveryControlSaysItsRoleNameAndValue)
{
    CAppDlg& m = Main();
    PreviewPane& p = m.Preview();
    // The preset is read from the button, not written down here, so the test does not depend on
    // which one is selected first. It must not be empty, or the comparison of the value would
    // prove nothing.
    const std::string preset = m.FormatButton()->text().toStdString();
    ASSERT_FALSE(preset.empty());
    ExpectSpoken({
        {"Add Files", m.AddFilesButton(), QAccessible::Button, "Add Files", "", "Alt+A"},
        {"Remove Files", m.RemoveFilesButton(), QAccessible::Button, "Remove Files", "", "Alt+R"},
        {"format selector", m.FormatButton(), QAccessible::Button, "Output Format", preset, "Alt+F"},
        {"output path", m.OutputPathBox(), QAccessible::EditableText, "Output Path:", m.OutputPathBox()->text().toStdString(), ""},
        {"Browse", m.BrowseButton(), QAccessible::Button, "Browse", "", "Alt+B"},
        {"Convert", m.ConvertButton(), QAccessible::Button, "Convert", "", "Alt+V"},
        {"source list", m.SourceListView(), QAccessible::Table, "Files", "Files", ""},
        {"video", p.VideoArea(), QAccessible::Client, "Video", "", ""},
        {"seek bar", p.SeekBar(), QAccessible::Slider, "Position", "0%", ""},
        {"Play", p.PlayButton(), QAccessible::Button, "Play", "", "Alt+P"},
        {"Pause", p.PauseButton(), QAccessible::Button, "Pause", "", "Alt+P"},
        {"Stop", p.StopButton(), QAccessible::Button, "Stop", "", "Alt+S"},
        {"Snapshot", p.SnapshotButton(), QAccessible::Button, "Snapshot", "", "Alt+N"},
        {"snapshot folder", p.SnapshotMenuButton(), QAccessible::Button, "Snapshot Folder", "", "Alt+O"},
    });
    // The bar counts in thousandths, so 370 is heard as 37%.
    p.SeekBar()->SetPos(370);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p.SeekBar())->text(QAccessible::Value), QStringLiteral("37%"));

    CConvertingProgressDialog& w = Progress();
    auto value = [&](const char* caption) {
        for (QLabel* label : w.findChildren<QLabel*>())
            if (label->text() == QLatin1String(caption))
                return label->buddy();
        // The cast gives both returns the same type, as the lambda needs. A null result fails in
        // ExpectSpoken as a widget without an accessible object.
        return static_cast<QWidget*>(nullptr);
    };
    // The value labels are named after their captions without the colon. Their expected texts are
    // read while the table is built and compared with no events handled in between, so the running
    // clock does not get ahead of them.
    ExpectSpoken({
        {"Cancel", w.CancelButton(), QAccessible::Button, "Cancel", "", "Alt+C"},
        {"Pause", w.PauseButton(), QAccessible::Button, "Pause", "", "Alt+P"},
        {"list", w.List(), QAccessible::Table, "Files", "Files", ""},
        {"elapsed", value("Time Elapsed:"), QAccessible::StaticText, "Time Elapsed", w.ElapsedText().toStdString(), ""},
        {"remaining", value("Time Remaining:"), QAccessible::StaticText, "Time Remaining", w.RemainingText().toStdString(), ""},
        {"converted", value("Converted Size:"), QAccessible::StaticText, "Converted Size", w.ConvertedText().toStdString(), ""},
        {"estimated", value("Estimated Size:"), QAccessible::StaticText, "Estimated Size", w.EstimatedText().toStdString(), ""},
    });
    // The texts on the buttons stay as they are; the letters are underlined only.
    EXPECT_EQ(w.CancelButton()->text(), QStringLiteral("Cancel"));
    // The letter is kept apart from the text: text() stays plain for whoever reads it, while the
    // mark before the "v" is what Alt+V stands for.
    EXPECT_EQ(skin::MnemonicText(w.CancelButton()), QStringLiteral("&Cancel"));
    EXPECT_EQ(m.ConvertButton()->text(), QStringLiteral("Convert"));
    EXPECT_EQ(skin::MnemonicText(m.ConvertButton()), QStringLiteral("Con&vert"));
}

TEST_F(AccessibilityTest, ProgressCellsSpeakTheirBarsAndTheValuesTheirTexts)
{
    CConvertingProgressDialog& w = Progress();
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(w.List())->tableInterface();
    ASSERT_NE(table, nullptr);
    // Asks for the cell anew at each call, so it hears the bar as it is at that moment.
    auto spoken = [&](int row) { return table->cellAt(row, CProgressListCtrl::kBarColumn)->text(QAccessible::Name); };
    struct Step {
        int row, position;
        bool busy;
        const char* heard;
    };
    // The steps go back and forth between the rows. Row 1 is set to 13, then made busy at the same
    // position, which must silence the number, and then set to 40, which must bring it back.
    for (const Step& s : {Step{0, 7, false, "7%"}, Step{1, 13, false, "13%"}, Step{0, 100, false, "100%"},
                          Step{1, 13, true, "in progress"}, Step{1, 40, false, "40%"}}) {
        CTextProgressCtrl* bar = w.List()->FindProgressBar(s.row);
        bar->SetBusy(s.busy);
        bar->SetPos(s.position);
        EXPECT_EQ(spoken(s.row).toStdString(), s.heard);
        // The cell under the bar keeps its own text.
        EXPECT_EQ(w.List()->item(s.row, CProgressListCtrl::kBarColumn)->text(), QStringLiteral("0%"));
    }
    // Row 1 has changed twice since row 0 was set; row 0 must not have picked up any of it.
    EXPECT_EQ(spoken(0).toStdString(), "100%");

    // A value label's value is what it shows now.
    ASSERT_TRUE(WaitFor([&] { return w.ElapsedText() != QStringLiteral("00:00:00"); }, 10000));
    // The clock has left its starting text by now, so a value remembered from when the window
    // opened would differ from what is shown.
    for (QLabel* caption : w.findChildren<QLabel*>())
        if (caption->text() == QStringLiteral("Time Elapsed:"))
            EXPECT_EQ(QAccessible::queryAccessibleInterface(caption->buddy())->text(QAccessible::Value), w.ElapsedText());
}

TEST_F(AccessibilityTest, TabGoesRoundEachWindowThroughTheListAndEveryButton)
{
    CConvertingProgressDialog& w = Progress();
    Activate(w);
    EXPECT_EQ(Names(TabCycle(w, w.List())),
              (std::vector<std::string>{"Files", "Pause", "Cancel", "Do nothing", "Files"}));
    // The choice is labelled by its caption, as Qt tells a combo box's name on this desktop.
    QComboBox* whenDone = w.findChild<QComboBox*>();
    ASSERT_NE(whenDone, nullptr);
    // The combo box is named by its current choice, "Do nothing", so its caption can be heard only
    // through this relation. Exactly one label must be linked to it.
    const auto labels = QAccessible::queryAccessibleInterface(whenDone)->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("When done:"));
    w.PauseButton()->setFocus(Qt::TabFocusReason);
    Screenshot(w, "a11y-focus-pause");
    progress.reset();  // modal: the main window takes no focus while it is up

    CAppDlg& m = Main();
    Activate(m);
    // Pause is not in this round: with nothing playing, Play is the stop at that place.
    EXPECT_EQ(Names(TabCycle(m, m.AddFilesButton())),
              (std::vector<std::string>{"Add Files", "Remove Files", "Files", "Position", "Play", "Stop", "Snapshot",
                                        "Snapshot Folder", "Output Format", "Output Path:", "Browse", "Names...",
                                        "Beside the source", "Convert", "Add Files"}));
    // Keyboard focus on a picture button shows; the mouse's click gives it none.
    PreviewPane& p = m.Preview();
    p.StopButton()->setFocus(Qt::TabFocusReason);
    Screenshot(m, "a11y-focus-stop");
    // Taken while the button has the focus and compared with a second picture after it is cleared;
    // a button that draws no focus mark would give two equal pictures.
    const QImage focused = p.StopButton()->grab().toImage();
    p.StopButton()->clearFocus();
    EXPECT_NE(focused, p.StopButton()->grab().toImage());
    // Tests the one bit that lets a click give focus: StrongFocus contains it and would fail,
    // TabFocus alone passes.
    EXPECT_EQ(p.StopButton()->focusPolicy() & Qt::ClickFocus, 0);
}

TEST_F(AccessibilityTest, AltKeysPressTheirButtons)
{
    CAppDlg& m = Main(false);
    Activate(m);
    MenuCloser menus;
    PreviewPane& p = m.Preview();
    struct Press {
        Qt::Key key;
        QAbstractButton* button;
    };
    const Press presses[] = {
        {Qt::Key_A, m.AddFilesButton()},  {Qt::Key_R, m.RemoveFilesButton()}, {Qt::Key_F, m.FormatButton()},
        {Qt::Key_B, m.BrowseButton()},    {Qt::Key_V, m.ConvertButton()},     {Qt::Key_P, p.PlayButton()},
        {Qt::Key_S, p.StopButton()},      {Qt::Key_N, p.SnapshotButton()},    {Qt::Key_O, p.SnapshotMenuButton()},
    };
    // Spies are QObjects and can be neither copied nor moved, so the vector holds pointers to
    // them.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (const Press& press : presses)
        clicks.push_back(std::make_unique<QSignalSpy>(press.button, &QAbstractButton::clicked));
    for (std::size_t k = 0; k < std::size(presses); ++k) {
        SCOPED_TRACE(presses[k].button->accessibleName().toStdString() + presses[k].button->text().toStdString());
        // A menu that a press opened is gone, and the window has the keyboard again.
        ASSERT_TRUE(WaitFor([] { return !QApplication::activePopupWidget(); }, 5000));
        // A closed menu may have left the window inactive, and shortcuts work only in an active
        // one, so this is done before every press.
        Activate(m);
        QTest::keyClick(&m, presses[k].key, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return clicks[k]->count() == 1; }, 5000));
        // The counts add up over the loop: after the third press (k = 2) the first three buttons
        // have one click each and the other six none. A key that works two buttons, or the wrong
        // one, fails here.
        for (std::size_t other = 0; other < std::size(presses); ++other)
            EXPECT_EQ(clicks[other]->count(), other <= k ? 1 : 0) << other;
    }
    EXPECT_EQ(menus.closed, 3);  // the format menu and the snapshot menu twice

    CConvertingProgressDialog& w = Progress();
    Activate(w);
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return w.IsPaused(); }, 5000));
    EXPECT_EQ(w.PauseButton()->text(), QStringLiteral("Resume"));
    QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);  // its letter now is R
    // Here the wait is meant to run out: half a second in which the old letter must do nothing.
    EXPECT_FALSE(WaitFor([&] { return !w.IsPaused(); }, 500));
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return !w.IsPaused(); }, 5000));
    // The earlier presses in the main window may have left boxes of their own, so the new one is
    // counted from here.
    const std::size_t boxes = fake.Boxes().size();
    // The answer must be ready before the key is pressed, because the question is asked while the
    // press is handled. It is a no, so the window has to stay open.
    fake.AnswerQuestions({false});
    QTest::keyClick(&w, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(WaitFor([&] { return fake.Boxes().size() == boxes + 1; }, 5000));
    EXPECT_EQ(fake.Boxes().back().text, CConvertingProgressDialog::kAbortQuestion);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(AccessibilityTest, TreeOfEachWindowHoldsEveryShownControl)
{
    CAppDlg& window = Main();
    ExpectEveryShownWidgetInTree(window);
    Save(QStringLiteral("main window (with the preview pane)"), window);

    CConvertingProgressDialog& w = Progress();
    // Two different positions, so that each row can be told from the other in the saved dump.
    w.List()->FindProgressBar(0)->SetPos(7);
    w.List()->FindProgressBar(1)->SetPos(13);
    ExpectEveryShownWidgetInTree(w);
    Save(QStringLiteral("progress window (bars at 7% and 13%)"), w);
}

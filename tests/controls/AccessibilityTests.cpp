// The skinned controls for a screen reader and the keyboard, and the contrast of texts.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "controls/Mnemonics.h"
#include "controls/CImageSlider.h"
#include "controls/Contrast.h"

namespace {

// Checks what the skinned controls offer to people who read the screen with difficulty or not at
// all, or who work by keyboard. The contrast tests calculate on plain colours; the others build
// real widgets and question them through Qt's accessibility interfaces, as a screen reader would.
// The slider test is one running sequence in which a step starts where the one before it ended, so
// its steps cannot be reordered. kWait is the limit in milliseconds for waits that are expected to
// succeed.
constexpr int kWait = 5000;

}  // namespace

TEST(Contrast, RatiosAreThoseOfTheWcagFormula)
{
    struct Case {
        QRgb a, b;
        double ratio;
    };
    // Black on white is (1 + 0.05) / (0 + 0.05) = 21, and swapping the two colours must not change
    // it. The greys 119 and 118 lie on either side of 4.5, which the tolerance of 0.01 still tells
    // apart.
    const Case cases[] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255), 21.0},
        {qRgb(255, 255, 255), qRgb(0, 0, 0), 21.0},
        {qRgb(119, 119, 119), qRgb(255, 255, 255), 4.48},  // the grey that just misses 4.5
        {qRgb(118, 118, 118), qRgb(255, 255, 255), 4.54},
        {qRgb(255, 0, 0), qRgb(255, 255, 255), 4.00},
        {qRgb(0x30, 0x8c, 0xc6), qRgb(0xef, 0xef, 0xef), 3.21},
        {qRgb(40, 40, 40), qRgb(40, 40, 40), 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(skin::ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " on " << c.b;
}

TEST(Contrast, AColourTooCloseToItsGroundMovesJustFarEnoughAndKeepsItsHue)
{
    const QColor red(0xA0, 0x00, 0x00);
    struct Case {
        const char* ground;
        QColor background;
        bool changes;
    };
    // The dark red already reads well on light grounds and must come back untouched there. On the
    // others it has to move.
    const Case cases[] = {
        {"white list", QColor(255, 255, 255), false},
        {"light grey", QColor(0xef, 0xef, 0xef), false},
        {"dark list", QColor(0x23, 0x26, 0x29), true},
        {"darker list", QColor(0x19, 0x19, 0x19), true},
        {"mid grey", QColor(0x77, 0x77, 0x77), true},
        {"red itself", red, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        const QColor readable = skin::ReadableOn(red, c.background);
        const double ratio = skin::ContrastRatio(readable.rgb(), c.background.rgb());
        // As far as it aims, or as far as black or white can go on a ground between.
        const double best = std::max(skin::ContrastRatio(qRgb(0, 0, 0), c.background.rgb()),
                                     skin::ContrastRatio(qRgb(255, 255, 255), c.background.rgb()));
        // On the mid grey 0x77 black reaches about 4.69 and white 4.48, so no colour can exceed
        // 4.69 there. The smaller of that ceiling and the aim is what can be asked for.
        EXPECT_GE(ratio, std::min(skin::kAimedContrast, best));
        // Holds on any ground, as black or white always reaches at least about 4.58.
        EXPECT_GE(ratio, skin::kMinimumContrast);
        EXPECT_EQ(readable != red, c.changes);
        if (best < skin::kAimedContrast)
            EXPECT_DOUBLE_EQ(ratio, best);
        else if (readable != red && readable.hslSaturation() > 0) {
            // Black, white and greys have no hue to compare, which is why the branch asks for some
            // saturation.
            EXPECT_EQ(readable.toHsl().hslHue(), red.toHsl().hslHue());
            // Just far enough: one step less would not do.
            const QColor hsl = readable.toHsl();
            // One step back towards the red, whose lightness is 80: a result that became lighter,
            // say 150, is tried at 149, and one that became darker is tried one step lighter.
            const int back = hsl.lightness() + (hsl.lightness() > red.toHsl().lightness() ? -1 : 1);
            const QColor less = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), back);
            EXPECT_LT(skin::ContrastRatio(less.rgb(), c.background.rgb()), skin::kAimedContrast);
        }
    }
}

TEST(SeekBarAccess, IsASliderThatKeysAndScreenReadersMoveAsTheMouseDoes)
{
    QWidget host;
    // CreateSeekBar gives the bar its own place, so the host has to be large enough to hold it.
    host.resize(720, 440);
    CSeekSlider* bar = CSeekSlider::CreateSeekBar(&host);
    host.show();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Position"));
    EXPECT_TRUE(node->state().focusable);
    QAccessibleValueInterface* value = node->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 1000.0);

    // Set up before the first step, because the checks below count the notifications from zero.
    QSignalSpy notified(bar, &CImageSlider::ValueNotify);
    struct Step {
        const char* what;
        std::function<void()> act;
        double value;
        const char* spoken;
    };
    // The values are positions after the step, on the range of 0 to 1000: arrows move by 10, the
    // page keys by 100, and the spoken text is a tenth of the position. From 20, Page Up gives
    // 120, spoken as 12%; Left then gives 110.
    const Step steps[] = {
        {"Right", [&] { QTest::keyClick(bar, Qt::Key_Right); }, 10, "1%"},
        {"Up", [&] { QTest::keyClick(bar, Qt::Key_Up); }, 20, "2%"},
        {"Page Up", [&] { QTest::keyClick(bar, Qt::Key_PageUp); }, 120, "12%"},
        {"Left", [&] { QTest::keyClick(bar, Qt::Key_Left); }, 110, "11%"},
        {"End", [&] { QTest::keyClick(bar, Qt::Key_End); }, 1000, "100%"},
        {"reader sets 37%", [&] { value->setCurrentValue(370.0); }, 370, "37%"},
        {"reader decreases",
         [&] { node->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction()); }, 360, "36%"},
        {"Page Down", [&] { QTest::keyClick(bar, Qt::Key_PageDown); }, 260, "26%"},
        {"Home", [&] { QTest::keyClick(bar, Qt::Key_Home); }, 0, "0%"},
    };
    int expected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(bar->GetPos(), step.value);
        EXPECT_EQ(node->text(QAccessible::Value).toStdString(), step.spoken);
        ++expected;
        // Notified (posted) as a mouse move is, with the new value.
        ASSERT_TRUE(notified.count() >= expected || notified.wait(kWait));
        // The newest notification belongs to this step: the third step reads entry 2 and finds
        // 120. A step that notified twice would shift the entries of the following ones.
        EXPECT_EQ(notified.at(expected - 1).at(1).toInt(), static_cast<int>(step.value));
    }
    // At an end a key moves nothing and tells nothing.
    QTest::keyClick(bar, Qt::Key_Left);
    // The bar stands at 0 after Home. Notifications are posted, so a wrong one could come late;
    // this wait is meant to run out.
    EXPECT_FALSE(notified.wait(300));
    EXPECT_EQ(notified.count(), expected);

    // The owner's own text, when it has one.
    bar->SetValueText([](double v) { return v > 0 ? QStringLiteral("at %1").arg(v) : QString(); });
    // The position is still 0, where the function returns an empty text, and the percentage is
    // used instead.
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("0%"));
    bar->SetPos(500);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("at 500"));

    // Keyboard focus draws a ring.
    bar->clearFocus();
    // Both pictures are taken at position 500, so the focus is what makes them differ.
    const QImage without = bar->grab().toImage();
    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->hasFocus(); }, kWait));
    EXPECT_NE(bar->grab().toImage(), without);
}

TEST(Mnemonics, UnderlineTheLetterOfTheTextShownWithoutChangingIt)
{
    // `drawn` follows Qt's notation: one ampersand marks the next letter, a doubled one shows a
    // real ampersand.
    struct Case {
        const char* text;
        char letter;
        const char* drawn;
    };
    // The letter is found whatever its case, and the first match is marked, as in Rock & Roll. A
    // text without the letter, such as Pause with X, gets no mark.
    const Case cases[] = {
        {"Convert", 'V', "Con&vert"},      {"Add Files", 'A', "&Add Files"}, {"Remove Files", 'F', "Remove &Files"},
        {"Rock & Roll", 'R', "&Rock && Roll"}, {"Pause", 'X', "Pause"},     {"a & b", 'B', "a && &b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin::MnemonicText(QString::fromLatin1(c.text), QLatin1Char(c.letter)).toStdString(), c.drawn);

    QPushButton button(QStringLiteral("Cancel"));
    // The letters are candidates for the texts this button takes in turn: Cancel holds the C, OK
    // just the O. SetMnemonics is not called again when the text changes.
    skin::SetMnemonics(&button, QStringLiteral("CO"));
    EXPECT_EQ(skin::MnemonicLetter(&button), QLatin1Char('C'));
    EXPECT_EQ(skin::MnemonicKey(&button), QStringLiteral("Alt+C"));
    button.setText(QStringLiteral("OK"));
    EXPECT_EQ(skin::MnemonicLetter(&button), QLatin1Char('O'));
    EXPECT_EQ(skin::MnemonicText(&button), QStringLiteral("&OK"));
    button.setText(QStringLiteral("Quit"));  // holds none of its letters
    // With no letter left there is no shortcut to announce either, hence the empty accelerator
    // below.
    EXPECT_TRUE(skin::MnemonicLetter(&button).isNull());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Accelerator), QString());

    QPushButton picture;
    // The button has no text that could hold the letter. NotDrawn keeps the P all the same, where
    // a drawn one would be lost as with Quit.
    skin::SetMnemonics(&picture, QStringLiteral("P"), skin::MnemonicShown::NotDrawn);
    picture.setToolTip(QStringLiteral("Play"));
    EXPECT_EQ(skin::MnemonicKey(&picture), QStringLiteral("Alt+P"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&picture);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Play"));  // the tip names a button without text
    EXPECT_EQ(node->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QStringLiteral("Alt+P")});
}

/*
 * Gives buttons Alt-key letters without putting '&' marks into their texts, and draws a focus
 * ring. SetMnemonics stores the letters and the drawing mode as dynamic properties of the button
 * and adds a shortcut for each letter. MnemonicLetter works out the letter in force from those
 * properties and the current text, both when a key is pressed and when the text is drawn, so the
 * two agree.
 */
#include "controls/Mnemonics.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

namespace skin {
namespace {

constexpr const char* kLettersProperty = "skinMnemonics";
constexpr const char* kShownProperty = "skinMnemonicShown";

// The letter's first place in `text`: at a word's start when one begins with it.
qsizetype LetterPlace(const QString& text, QChar letter)
{
    // In "Clear all" the letter A is first met at 3, but the word start at 6 wins.
    qsizetype first = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k].toUpper() != letter.toUpper())
            continue;
        if (k == 0 || text[k - 1].isSpace())
            return k;
        if (first < 0)
            first = k;
    }
    return first;
}

}  // namespace

bool HasMnemonics(const QAbstractButton* button)
{
    return button->property(kLettersProperty).isValid();
}

// Each call adds shortcuts and removes none, so call it once per button: Qt does not emit
// activated when two shortcuts share a key.
void SetMnemonics(QAbstractButton* button, const QString& letters, MnemonicShown shown)
{
    button->setProperty(kLettersProperty, letters);
    button->setProperty(kShownProperty, static_cast<int>(shown));
    for (const QChar letter : letters) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | letter.toUpper().unicode()), button);
        shortcut->setContext(Qt::WindowShortcut);  // and only while the button is shown and enabled
        QObject::connect(shortcut, &QShortcut::activated, button, [button, letter] {
            // Every letter has a live shortcut, so those not in force must do nothing: with "CO"
            // and the text "OK", Alt+C is ignored.
            if (MnemonicLetter(button) != letter || !button->isEnabled())
                return;
            if (button->focusPolicy() & Qt::TabFocus)
                button->setFocus(Qt::ShortcutFocusReason);
            button->animateClick();
        });
    }
    button->update();
}

QChar MnemonicLetter(const QAbstractButton* button)
{
    const QString letters = button->property(kLettersProperty).toString();
    if (letters.isEmpty())
        return {};
    // The text is not searched in this mode, so only the first letter ever counts.
    if (button->property(kShownProperty).toInt() == static_cast<int>(MnemonicShown::NotDrawn))
        return letters[0];
    for (const QChar letter : letters)
        if (LetterPlace(button->text(), letter) >= 0)
            return letter;
    return {};
}

QString MnemonicKey(const QAbstractButton* button)
{
    const QChar letter = MnemonicLetter(button);
    if (letter.isNull())
        return {};
    return QKeySequence(Qt::ALT | letter.toUpper().unicode()).toString(QKeySequence::NativeText);
}

QString MnemonicText(const QString& text, QChar letter)
{
    QString drawn = text;
    drawn.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (letter.isNull())
        return drawn;
    const qsizetype place = LetterPlace(text, letter);
    if (place < 0)
        return drawn;
    // Every '&' before it became two.
    const qsizetype doubled = text.left(place).count(QLatin1Char('&'));
    // For "R&D Save" and S, place is 4 and one '&' was doubled, so the mark goes in at 5: "R&&D
    // &Save".
    drawn.insert(place + doubled, QLatin1Char('&'));
    return drawn;
}

QString MnemonicText(const QAbstractButton* button)
{
    if (button->property(kShownProperty).toInt() == static_cast<int>(MnemonicShown::NotDrawn))
        return MnemonicText(button->text(), QChar());
    return MnemonicText(button->text(), MnemonicLetter(button));
}

void DrawFocusRing(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the thin line on a row of pixels when rect lies on whole ones, which
    // keeps it sharp.
    const QRectF ring = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = std::min<qreal>(4.0, ring.height() / 3);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 40, 60), 1));
    painter.drawRoundedRect(ring, radius, radius);
    painter.setPen(QPen(QColor(0, 255, 255), 1, Qt::DotLine));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

}  // namespace skin

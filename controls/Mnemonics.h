#pragma once

#include <QChar>
#include <QRectF>
#include <QString>

class QAbstractButton;
class QPainter;

namespace skin {

// Where a button's Alt-key letter shows.
enum class MnemonicShown {
    InText,    // underlined in the button's text, which must hold the letter
    NotDrawn,  // nowhere: a picture (or a caption that names no action) is drawn instead
};

// Alt with one of `letters` presses `button` (taking the focus to it first) while it is
// shown and enabled. A button whose text changes gets a letter for each text it can show
// ("CO" for Cancel, then OK); in InText mode a letter counts only while the text holds
// it. The button's text stays as it is. No two shown buttons of a window may share one.
void SetMnemonics(QAbstractButton* button, const QString& letters, MnemonicShown shown = MnemonicShown::InText);
// Whether SetMnemonics gave the button letters.
bool HasMnemonics(const QAbstractButton* button);
// The letter that presses the button as it is now, or a null QChar.
QChar MnemonicLetter(const QAbstractButton* button);
// Its key as a reader says it ("Alt+C"); empty when none.
QString MnemonicKey(const QAbstractButton* button);
// `text` for drawing with Qt::TextShowMnemonic: `letter` underlined (at a word's start
// when one begins with it), every '&' of the text drawn as it is.
QString MnemonicText(const QString& text, QChar letter);
// The button's text as drawn, with its letter underlined when it has one in the text.
QString MnemonicText(const QAbstractButton* button);

// The keyboard focus mark of the skinned controls, inside `rect`: cyan dots over a dark
// line, seen on the dark round buttons, the light bars and the blue-grey track alike.
void DrawFocusRing(QPainter& painter, const QRectF& rect);

}  // namespace skin

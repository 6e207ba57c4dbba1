#pragma once

#include <QChar>
#include <QRectF>
#include <QString>

class QAbstractButton;
class QPainter;

namespace skin {

// Gives the skinned controls what a screen reader speaks of them: image and form buttons
// a button's role with a name (their accessible name, the caption that names them, their
// text, else their tool tip) and their Alt-key; the image slider a slider's role and
// value, moved by the reader as by the keys; a value label the name of the caption that
// names it (its buddy) and its text as value. Made once; the controls ask for it.
void InstallAccessibleControls();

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

#pragma once

#include <cstdint>

#include "controls/CBkDialogST.h"

class CButtonST;
class CLabel;
class QLineEdit;

// "Fit in ...": asks for the size, in MB of 1,000,000 bytes, that every output must fit
// in. OK stays off until the text is a size the converter takes; the reason stands
// under the box.
class FitSizeDialog : public CBkDialogST {
    Q_OBJECT
public:
    explicit FitSizeDialog(QWidget* parent);

    // Shows the dialog modally; true with the size in bytes when the user chose OK.
    static bool Ask(QWidget* parent, int64_t& bytes);

    QLineEdit* SizeBox() const { return sizeBox; }
    CButtonST* OkButton() const { return okButton; }
    CButtonST* CancelButton() const { return cancelButton; }
    CLabel* Problem() const { return problem; }
    int64_t Bytes() const { return bytes; }

private:
    void Check();

    QLineEdit* sizeBox;
    CLabel* problem;
    CButtonST* okButton;
    CButtonST* cancelButton;
    int64_t bytes = 0;
};

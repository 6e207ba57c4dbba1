/*
 * Asks for a size in megabytes and checks the text at each change. Check is where the text becomes
 * a number of bytes: it sets the number, the reason shown and the state of OK together, so these
 * agree. Ask runs the dialog and hands the number out once it is accepted.
 */
#include "app/FitSizeDialog.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "app/FormGround.h"
#include "controls/CButtonST.h"
#include "controls/CLabel.h"
#include "controls/SkinFont.h"
#include "profiles/Catalogue.h"

FitSizeDialog::FitSizeDialog(QWidget* parent)
    : CBkDialogST(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sizeBox(new QLineEdit(QStringLiteral("25"), this)),
      problem(MakeFormCaption(QString(), this, QRect(16, 78, 330, 36), 8, QColor(255, 210, 80))),
      okButton(MakeFormButton(tr("OK"), this, QRect(166, 124, 80, 24))),
      cancelButton(MakeFormButton(tr("Cancel"), this, QRect(256, 124, 80, 24)))
{
    setWindowTitle(tr("Fit in ..."));
    setFixedSize(354, 162);
    SetBitmap(FormGround(size()));
    skin::UseFormFont(*this);
    MakeFormCaption(tr("Each file must fit in (MB of 1,000,000 bytes):"), this, QRect(16, 14, 330, 22), 9,
                    Qt::white);
    sizeBox->setGeometry(16, 44, 120, 24);
    MakeFormCaption(tr("MB, H.264 and AAC in MP4"), this, QRect(144, 44, 200, 24), 9, Qt::white);
    problem->setWordWrap(true);
    connect(sizeBox, &QLineEdit::textChanged, this, &FitSizeDialog::Check);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    sizeBox->selectAll();
    // The box got its "25" before textChanged was connected, so this first check has to be called
    // here to set the bytes and the OK button.
    Check();
}

void FitSizeDialog::Check()
{
    std::string reason;
    const bool sound = profiles::ParseMegabytes(sizeBox->text().trimmed().toStdString(), bytes, reason);
    problem->setText(sound ? QString() : QString::fromLocal8Bit(reason.c_str()));
    okButton->setEnabled(sound);
    if (!sound)
        bytes = 0;
}

bool FitSizeDialog::Ask(QWidget* parent, int64_t& bytes)
{
    FitSizeDialog dialog(parent);
    // Enter in the box counts as OK only while OK is enabled; accept() itself does not look at the
    // button.
    connect(dialog.sizeBox, &QLineEdit::returnPressed, &dialog, [&dialog] {
        if (dialog.okButton->isEnabled())
            dialog.accept();
    });
    // The caller's number is written only after acceptance, so Cancel leaves it as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.bytes <= 0)
        return false;
    bytes = dialog.bytes;
    return true;
}

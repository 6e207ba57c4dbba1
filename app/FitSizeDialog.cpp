#include "app/FitSizeDialog.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>

#include "controls/CButtonST.h"
#include "controls/CLabel.h"
#include "controls/SkinFont.h"
#include "profiles/Catalogue.h"

namespace {

// The main window's blue, darkening downwards, without the panels of its picture.
QImage Ground(const QSize& size)
{
    QImage ground(size, QImage::Format_RGB32);
    QPainter painter(&ground);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(39, 61, 84));
    gradient.setColorAt(1, QColor(17, 31, 46));
    painter.fillRect(ground.rect(), gradient);
    return ground;
}

}  // namespace

FitSizeDialog::FitSizeDialog(QWidget* parent)
    : CBkDialogST(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      sizeBox(new QLineEdit(QStringLiteral("25"), this)),
      problem(MakeFormCaption(QString(), this, QRect(16, 78, 330, 36), 8, QColor(255, 210, 80))),
      okButton(MakeFormButton(QStringLiteral("OK"), this, QRect(166, 124, 80, 24))),
      cancelButton(MakeFormButton(QStringLiteral("Cancel"), this, QRect(256, 124, 80, 24)))
{
    setWindowTitle(QStringLiteral("Fit in ..."));
    setFixedSize(354, 162);
    SetBitmap(Ground(size()));
    skin::UseFormFont(*this);
    MakeFormCaption(QStringLiteral("Each file must fit in (MB of 1,000,000 bytes):"), this, QRect(16, 14, 330, 22), 9,
                    Qt::white);
    sizeBox->setGeometry(16, 44, 120, 24);
    MakeFormCaption(QStringLiteral("MB, H.264 and AAC in MP4"), this, QRect(144, 44, 200, 24), 9, Qt::white);
    problem->setWordWrap(true);
    connect(sizeBox, &QLineEdit::textChanged, this, &FitSizeDialog::Check);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    sizeBox->selectAll();
    Check();
}

void FitSizeDialog::Check()
{
    std::string reason;
    const bool sound = profiles::ParseMegabytes(sizeBox->text().trimmed().toStdString(), bytes, reason);
    problem->setText(sound ? QString() : QString::fromStdString(reason));
    okButton->setEnabled(sound);
    if (!sound)
        bytes = 0;
}

bool FitSizeDialog::Ask(QWidget* parent, int64_t& bytes)
{
    FitSizeDialog dialog(parent);
    connect(dialog.sizeBox, &QLineEdit::returnPressed, &dialog, [&dialog] {
        if (dialog.okButton->isEnabled())
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted || dialog.bytes <= 0)
        return false;
    bytes = dialog.bytes;
    return true;
}

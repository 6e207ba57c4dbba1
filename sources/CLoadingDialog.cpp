#include "sources/CLoadingDialog.h"

#include <QKeyEvent>
#include <QLabel>

#include "platform/DialogUnits.h"

CLoadingDialog::CLoadingDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), caption(new QLabel(QString::fromLatin1(kCaption), this))
{
    setFixedSize(platform::DialogUnits(237, 51));
    caption->setGeometry(platform::DialogRect(7, 16, 223, 21));
    caption->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Ariel"));
    font.setPointSize(10);
    caption->setFont(font);
}

void CLoadingDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape would end a dialog; this one ends only when loading has finished.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

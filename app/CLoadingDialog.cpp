/*
 * A frameless notice with a fixed caption and, once ShowProgress has first been called, a line of
 * counts under it that later calls reuse.
 */
#include "app/CLoadingDialog.h"

#include <QKeyEvent>

#include "controls/CLabel.h"
#include "controls/SkinIds.h"
#include "platform/DialogUnits.h"

CLoadingDialog::CLoadingDialog(QWidget* owner)
    : CBkDialogST(owner, Qt::Dialog | Qt::FramelessWindowHint),
      caption(MakeFormCaption(tr(kCaption), this, platform::DialogRect(7, 16, 223, 21), 10, Qt::black))
{
    setFixedSize(platform::DialogUnits(237, 51));
    SetBitmap(skin::id::kLoadingBackground);
    caption->setAlignment(Qt::AlignCenter);
}

void CLoadingDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape would end a dialog; this one ends only when loading has finished.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    CBkDialogST::keyPressEvent(event);
}

void CLoadingDialog::ShowProgress(int read, int found, bool looking)
{
    // Made at the first call, when the window may already be on the screen: Qt does not show a
    // child added to a visible parent by itself, hence show().
    if (!progress) {
        progress = MakeFormCaption(QString(), this, platform::DialogRect(7, 37, 223, 12), 8, Qt::black);
        progress->setAlignment(Qt::AlignCenter);
        progress->show();
    }
    progress->setText(tr(looking ? kLookingText : kProgressText).arg(read).arg(found));
}

/*
 * Shows the skinned controls in a fixed-size window of their own, where one click handler pair
 * swaps the first two preview buttons and the slider's two signals both write to one label, so the
 * latest replaces the one before.
 */
#include <QApplication>
#include <QLabel>

#include "controls/CBkDialogST.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"
#include "controls/MainWindowLayout.h"

// The image buttons and the seek bar where the main window puts them; the label at the
// top left shows the seek bar's notifications as they arrive.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CBkDialogST window;
    window.setWindowTitle(QStringLiteral("Skinned controls"));
    window.SetBitmap(skin::id::kMainBackground);
    window.setFixedSize(layout::kMainWindowPicture);

    auto* selector = CHoverImageButton::CreateFormatSelector(&window);
    selector->setText(QStringLiteral("MP4 - MPEG-4 Video (*.mp4)"));

    QList<CHoverImageButton*> buttons;
    for (const layout::PreviewButton& place : layout::kPreviewButtons)
        buttons.append(CHoverImageButton::CreatePreviewButton(place, &window));
    // The first two entries of kPreviewButtons act as a pair with one visible at a time, so this
    // code depends on their order in that array.
    buttons[1]->hide();
    // Capturing the local list by reference works because exec() runs the clicks before main
    // returns.
    QObject::connect(buttons[0], &QAbstractButton::clicked, [&] { buttons[0]->hide(); buttons[1]->show(); });
    QObject::connect(buttons[1], &QAbstractButton::clicked, [&] { buttons[1]->hide(); buttons[0]->show(); });

    CSeekSlider* seek = CSeekSlider::CreateSeekBar(&window);
    seek->SetPos(argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 350.0);

    auto* log = new QLabel(&window);
    log->setGeometry(460, 300, 250, 20);
    log->setStyleSheet(QStringLiteral("color: white"));
    QObject::connect(seek, &CImageSlider::ValueNotify,
                     [log](int id, int v) { log->setText(QStringLiteral("1126 (%1, %2)").arg(id).arg(v)); });
    QObject::connect(seek, &CImageSlider::DragNotify,
                     [log](int id, int b) { log->setText(QStringLiteral("1128 (%1, %2)").arg(id).arg(b)); });

    window.show();
    return application.exec();
}

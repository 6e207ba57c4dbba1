#include <QApplication>
#include <QLabel>

#include "controls/CBkDialogST.h"
#include "controls/CImageButton.h"
#include "controls/CImageSlider.h"

// The image buttons and the seek bar where the main window puts them; the label at the
// top left shows the seek bar's notifications as they arrive.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CBkDialogST window;
    window.setWindowTitle(QStringLiteral("Skinned controls"));
    window.SetBitmap(130);
    window.setFixedSize(720, 440);

    auto* selector = new CHoverImageButton(&window);
    selector->move(105, 321);
    selector->LoadImages(142, 142, 142, 143);
    selector->SetFontSize(72);
    selector->SetCaptionColor(0xFF000000);
    selector->SetDisabledCaptionColor(0xFF808080);
    selector->SetAlign(skin::StringAlignment::Near);
    selector->setText(QStringLiteral("MP4 - MPEG-4 Video (*.mp4)"));

    struct Placed {
        QPoint at;
        int normal, disabled, pressed, hovered;
        const char* tip;
    };
    const Placed placed[] = {
        {{460, 271}, 148, 149, 150, 151, "Play"},
        {{460, 271}, 152, 153, 154, 155, "Pause"},
        {{490, 271}, 156, 157, 158, 159, "Stop"},
        {{550, 271}, 166, 167, 168, 169, "Snapshot"},
        {{580, 271}, 170, 173, 172, 171, "Snapshot"},
    };
    QList<CHoverImageButton*> buttons;
    for (const Placed& s : placed) {
        auto* button = new CHoverImageButton(&window);
        button->move(s.at);
        button->LoadImages(s.normal, s.disabled, s.pressed, s.hovered);
        button->SetAlign(skin::StringAlignment::Near);
        button->SetToolTipText(QString::fromLatin1(s.tip));
        buttons.append(button);
    }
    buttons[1]->hide();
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

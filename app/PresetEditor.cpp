/*
 * Edits a preset as a form and shows at once what the choices lead to. The constructor lays out
 * the rows and fills them from the starting preset; from then on a change in a field runs Refresh,
 * which reads the whole form into a draft, builds a preset from it and shows either the errors
 * beside their fields or the engine's arguments and the estimated size. Fill and Draft are each
 * other's reverse and must be changed together. The last build stays in `current`, and Save is
 * enabled only while it is sound.
 */
#include "app/PresetEditor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/FormGround.h"
#include "base/TimeSizeText.h"
#include "controls/CButtonST.h"
#include "controls/CLabel.h"
#include "controls/SkinFont.h"
#include "conversion/JobCommandLine.h"
#include "profiles/PresetFile.h"

namespace {

using profiles::DraftField;
using profiles::PresetDraft;

constexpr int kCaptionX = 16;
constexpr int kFieldX = 150;
constexpr int kErrorX = 410;
constexpr int kErrorWidth = 290;
constexpr int kWidth = 716;
constexpr int kRowHeight = 30;
constexpr int kTop = 12;
constexpr const char* kByExtension = QT_TRANSLATE_NOOP("PresetEditor", "By the extension");
const QColor kErrorColour(255, 210, 80);

// Row 0 is at 12 and row 17 at 12 + 17 * 30 = 522, so the window, 40 higher than that, is 562
// high.
int RowY(int row) { return kTop + row * kRowHeight; }

// The texts of presets are UTF-8. Paths and the command line below go through fromLocal8Bit
// instead, so these two are not for them.
QString Text(const std::string& text) { return QString::fromUtf8(text); }
std::string Text(const QString& text) { return text.toUtf8().toStdString(); }

// The path as --dry-run shows it between its quotes.
std::string Quoted(const std::string& path)
{
    // Escapes the inside only and adds no quotes around it: a\b becomes a\\b.
    std::string out;
    for (char c : path) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A text missing from the list, such as an encoder this engine does not name, is put in as typed
// text, so that it is not lost. That works only for an editable box.
void SetComboText(QComboBox& box, const QString& text)
{
    const int index = box.findText(text);
    if (index >= 0)
        box.setCurrentIndex(index);
    else
        box.setEditText(text);
}

}  // namespace

// `source` may be null when there is no file to show the arguments for. It is copied, so the
// caller's need not outlive this call.
PresetEditor::PresetEditor(QWidget* parent, const QString& title, const profiles::Preset& start,
                           const profiles::EncoderSet& encoders, const MediaFile* source, std::string outputFolder)
    : CBkDialogST(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      encoders(encoders),
      hasSource(source != nullptr),
      outputFolder(std::move(outputFolder))
{
    if (source != nullptr)
        this->source = *source;
    setWindowTitle(title);
    setFixedSize(kWidth, RowY(17) + 40);
    SetBitmap(FormGround(size()));
    skin::UseFormFont(*this);

    nameBox = AddBox(0, tr("Name:"), 250);
    AddError(0, DraftField::Name);
    containerBox = AddCombo(1, tr("Container:"), 160, true);
    // This entry is translated, and Fill and Draft compare with the same translation. The entries
    // for no video, no sound and the default encoder are left untranslated, and are compared that
    // way.
    containerBox->addItem(tr(kByExtension));
    for (const std::string& muxer : profiles::DraftContainers())
        containerBox->addItem(Text(muxer));
    AddError(1, DraftField::Container);
    extensionBox = AddBox(2, tr("File extension:"), 80);
    AddError(2, DraftField::Extension);

    videoBox = AddCombo(3, tr("Video encoder:"), 250, true);
    videoBox->addItems({QString::fromLatin1(kNoVideo), QString::fromLatin1(kDefaultEncoder)});
    for (const std::string& name : encoders.Names('V'))
        videoBox->addItem(Text(name));
    AddError(3, DraftField::VideoCodec);
    frameBox = AddCombo(4, tr("Frame size:"), 130, false);
    // Fill and Draft cast between the index and PresetDraft::Frame, so the items must stay in the
    // order of the enum's values.
    frameBox->addItems({tr("As the source"), tr("Fixed size"), tr("At most, height")});
    widthBox = new QLineEdit(this);
    widthBox->setGeometry(kFieldX + 136, RowY(4), 50, 24);
    byLabel = MakeFormCaption(QStringLiteral("x"), this, QRect(kFieldX + 190, RowY(4), 12, 24), 9, Qt::white);
    heightBox = new QLineEdit(this);
    heightBox->setGeometry(kFieldX + 204, RowY(4), 50, 24);
    AddError(4, DraftField::FrameSize);
    rateBox = AddCombo(5, tr("Rate:"), 160, false);
    // The order is tied to PresetDraft::Rate in the same way, and to rateHints in Refresh.
    rateBox->addItems({tr("Bitrate, kbit/s"), tr("Constant quality"), tr("Fit in, MB")});
    rateValueBox = new QLineEdit(this);
    rateValueBox->setGeometry(kFieldX + 166, RowY(5), 84, 24);
    AddError(5, DraftField::Rate);
    frameRateBox = AddBox(6, tr("Frame rate:"), 80);
    frameRateBox->setPlaceholderText(tr("as the source"));
    AddError(6, DraftField::FrameRate);

    audioBox = AddCombo(7, tr("Sound encoder:"), 250, true);
    audioBox->addItems({QString::fromLatin1(kNoSound), QString::fromLatin1(kDefaultEncoder)});
    for (const std::string& name : encoders.Names('A'))
        audioBox->addItem(Text(name));
    AddError(7, DraftField::AudioCodec);
    audioBitrateBox = AddBox(8, tr("Sound bitrate, kbit/s:"), 80);
    audioBitrateBox->setPlaceholderText(tr("encoder's"));
    AddError(8, DraftField::AudioBitrate);
    sampleRateBox = AddBox(9, tr("Sample rate, Hz:"), 80);
    sampleRateBox->setPlaceholderText(tr("as the source"));
    AddError(9, DraftField::SampleRate);
    channelsBox = AddBox(10, tr("Channels:"), 80);
    channelsBox->setPlaceholderText(tr("as the source"));
    AddError(10, DraftField::Channels);
    extraBox = AddBox(11, tr("Further options:"), kWidth - kFieldX - 16);
    // The box of row 11 is 716 - 150 - 16 = 550 wide and covers the error column, so its error
    // goes on the row below, under the box.
    AddError(12, DraftField::Extra, kFieldX, kWidth - kFieldX - 16);

    const QString about =
        hasSource ? tr("Engine arguments for %1:").arg(QFileInfo(QString::fromLocal8Bit(this->source.sourcePath)).fileName())
                  : tr("Engine arguments (add a file to see them for it):");
    MakeFormCaption(about, this, QRect(kCaptionX, RowY(13), kWidth - 32, 22), 9, Qt::white);
    argumentsView = new QPlainTextEdit(this);
    argumentsView->setReadOnly(true);
    argumentsView->setGeometry(kCaptionX, RowY(14) - 4, kWidth - 32, 56);
    estimateLabel = MakeFormCaption(QString(), this, QRect(kCaptionX, RowY(16) + 6, kWidth - 32, 22), 9, Qt::white);
    saveButton = MakeFormButton(tr("Save"), this, QRect(kWidth - 196, RowY(17) + 6, 84, 26));
    cancelButton = MakeFormButton(tr("Cancel"), this, QRect(kWidth - 100, RowY(17) + 6, 84, 26));
    connect(saveButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Filled before the signals are connected: otherwise Refresh would run at each field set and
    // read a form that is only partly filled. The one call at the end does the first showing.
    Fill(PresetDraft::From(start));
    for (QLineEdit* box : {nameBox, extensionBox, widthBox, heightBox, rateValueBox, frameRateBox, audioBitrateBox,
                           sampleRateBox, channelsBox, extraBox})
        connect(box, &QLineEdit::textChanged, this, &PresetEditor::Refresh);
    // These boxes can be typed in, so the text is watched; the index would not tell of typing. The
    // two below are fixed lists, where the index is enough.
    for (QComboBox* box : {containerBox, videoBox, audioBox})
        connect(box, &QComboBox::currentTextChanged, this, &PresetEditor::Refresh);
    for (QComboBox* box : {frameBox, rateBox})
        connect(box, &QComboBox::currentIndexChanged, this, &PresetEditor::Refresh);
    Refresh();
}

QLineEdit* PresetEditor::AddBox(int row, const QString& caption, int width)
{
    MakeFormCaption(caption, this, QRect(kCaptionX, RowY(row), kFieldX - kCaptionX - 4, 24), 9, Qt::white);
    auto* box = new QLineEdit(this);
    box->setGeometry(kFieldX, RowY(row), width, 24);
    return box;
}

QComboBox* PresetEditor::AddCombo(int row, const QString& caption, int width, bool editable)
{
    MakeFormCaption(caption, this, QRect(kCaptionX, RowY(row), kFieldX - kCaptionX - 4, 24), 9, Qt::white);
    auto* box = new QComboBox(this);
    box->setEditable(editable);
    // Without this, Enter in an editable box would add the typed text to its list.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setGeometry(kFieldX, RowY(row), width, 24);
    return box;
}

// A negative x or width stands for the usual error column. The label is filed under its field,
// where Refresh finds it; an error for a field without a label here would not be shown.
void PresetEditor::AddError(int row, DraftField field, int x, int width)
{
    CLabel* label = MakeFormCaption(QString(), this,
                                    QRect(x < 0 ? kErrorX : x, RowY(row) - 2, width < 0 ? kErrorWidth : width, 28),
                                    8, kErrorColour);
    label->setWordWrap(true);
    errors[field] = label;
}

// Empty both when the field has no error and when it has no label.
QString PresetEditor::ErrorText(DraftField field) const
{
    const auto found = errors.find(field);
    return found == errors.end() ? QString() : found->second->text();
}

void PresetEditor::Fill(const PresetDraft& d)
{
    nameBox->setText(Text(d.name));
    SetComboText(*containerBox, d.container.empty() ? tr(kByExtension) : Text(d.container));
    extensionBox->setText(Text(d.extension));
    // Two values of the draft become one text: video off gives the "none" entry, video on with no
    // codec gives the default entry, and otherwise the codec's own name is shown.
    SetComboText(*videoBox, !d.video                  ? QString::fromLatin1(kNoVideo)
                            : d.videoCodec.empty() ? QString::fromLatin1(kDefaultEncoder)
                                                   : Text(d.videoCodec));
    frameBox->setCurrentIndex(static_cast<int>(d.frame));
    widthBox->setText(Text(d.width));
    // One box serves both the fixed height and the greatest height; the frame choice tells which
    // of them it holds.
    heightBox->setText(Text(d.frame == PresetDraft::Frame::MaxHeight ? d.maxHeight : d.height));
    rateBox->setCurrentIndex(static_cast<int>(d.rate));
    rateValueBox->setText(Text(d.rateValue));
    frameRateBox->setText(Text(d.frameRate));
    SetComboText(*audioBox, !d.audio                  ? QString::fromLatin1(kNoSound)
                            : d.audioCodec.empty() ? QString::fromLatin1(kDefaultEncoder)
                                                   : Text(d.audioCodec));
    audioBitrateBox->setText(Text(d.audioBitrate));
    sampleRateBox->setText(Text(d.sampleRate));
    channelsBox->setText(Text(d.channels));
    extraBox->setText(Text(d.extra));
}

// Takes the form as it stands without checking it; Build does that. Only the texts of the editable
// lists are trimmed here, so that a stray space does not keep them from matching the special
// entries.
PresetDraft PresetEditor::Draft() const
{
    PresetDraft d;
    d.name = Text(nameBox->text());
    const QString muxer = containerBox->currentText().trimmed();
    d.container = muxer == tr(kByExtension) ? std::string() : Text(muxer);
    d.extension = Text(extensionBox->text());
    const QString video = videoBox->currentText().trimmed();
    d.video = video != QLatin1String(kNoVideo);
    // Neither special entry is an encoder's name, so both leave the codec empty; d.video tells
    // them apart.
    d.videoCodec = !d.video || video == QLatin1String(kDefaultEncoder) ? std::string() : Text(video);
    d.frame = static_cast<PresetDraft::Frame>(frameBox->currentIndex());
    d.width = Text(widthBox->text());
    d.height = Text(heightBox->text());
    // The box's text goes into both heights, and d.frame says which one is meant.
    d.maxHeight = d.height;
    d.rate = static_cast<PresetDraft::Rate>(rateBox->currentIndex());
    d.rateValue = Text(rateValueBox->text());
    d.frameRate = Text(frameRateBox->text());
    const QString sound = audioBox->currentText().trimmed();
    d.audio = sound != QLatin1String(kNoSound);
    d.audioCodec = !d.audio || sound == QLatin1String(kDefaultEncoder) ? std::string() : Text(sound);
    d.audioBitrate = Text(audioBitrateBox->text());
    d.sampleRate = Text(sampleRateBox->text());
    d.channels = Text(channelsBox->text());
    d.extra = Text(extraBox->text());
    return d;
}

void PresetEditor::Refresh()
{
    const PresetDraft draft = Draft();
    // Only the fields that count for the choices made are shown.
    const bool fixed = draft.frame == PresetDraft::Frame::Fixed;
    const bool frameSet = draft.frame != PresetDraft::Frame::Source;
    // Hiding a box does not clear it: its text comes back when the choice is changed back, and
    // Draft still reads it meanwhile. With "At most, height" only the height box stays.
    widthBox->setVisible(draft.video && fixed);
    byLabel->setVisible(draft.video && fixed);
    heightBox->setVisible(draft.video && frameSet);
    heightBox->setPlaceholderText(fixed ? tr("height") : tr("pixels"));
    widthBox->setPlaceholderText(tr("width"));
    // The casts give the list one element type, which the loop needs; the list after it holds line
    // edits only.
    for (QWidget* w : {static_cast<QWidget*>(frameBox), static_cast<QWidget*>(rateBox),
                       static_cast<QWidget*>(rateValueBox), static_cast<QWidget*>(frameRateBox)})
        w->setEnabled(draft.video);
    for (QWidget* w : {audioBitrateBox, sampleRateBox, channelsBox})
        w->setEnabled(draft.audio);
    const char* const rateHints[] = {QT_TR_NOOP("encoder's"), QT_TR_NOOP("such as 23"), QT_TR_NOOP("such as 25")};
    // The index is -1 while nothing is selected, and the first hint is used then.
    rateValueBox->setPlaceholderText(tr(rateHints[rateBox->currentIndex() < 0 ? 0 : rateBox->currentIndex()]));

    current = draft.Build(encoders);
    // Goes through the labels, not the errors, so that a label whose error is gone is emptied too.
    for (auto& [field, label] : errors) {
        const auto found = current.errors.find(field);
        label->setText(found == current.errors.end() ? QString() : Text(found->second));
    }
    saveButton->setEnabled(current.Sound());
    // Without a sound preset there are no arguments to show. The estimate is emptied as well, or
    // the figure of the last sound draft would remain.
    if (!current.Sound()) {
        argumentsView->setPlainText(tr("(the fields marked in yellow need a change first)"));
        estimateLabel->setText(QString());
        return;
    }
    // A copy, so that the reference source and its placeholder path never get into `source`.
    MediaFile shown = source;
    if (!hasSource) {
        shown = profiles::PresetReferenceSource();
        shown.sourcePath = "input";
    }
    const std::string output = ChooseOutputPath(outputFolder, shown.sourcePath, current.preset.extension);
    // The options are worked out for the file shown, so the same preset can give other arguments
    // for another source.
    argumentsView->setPlainText(QString::fromLocal8Bit(
        JobCommandText(Quoted(shown.sourcePath), current.preset.OptionText(shown), Quoted(output))));
    // No size is given without a file: it would be that of the reference source, not of anything
    // the user has added.
    estimateLabel->setText(hasSource ? tr("Estimated size: ") +
                                           QString::fromStdString(FormatByteSize(current.preset.EstimateOutputSize(shown)))
                                     : QString());
}

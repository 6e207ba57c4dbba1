#pragma once

#include <map>
#include <string>

#include "controls/CBkDialogST.h"
#include "profiles/PresetDraft.h"
#include "sources/MediaFile.h"

class CButtonST;
class CLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The preset editor: the fields of a preset, the engine arguments they give for the
// selected source, and its estimate. Each wrong field says why beside it; Save stays off
// until every field is sound. The checks are PresetDraft's; this only shows them.
class PresetEditor : public CBkDialogST {
    Q_OBJECT
public:
    // `source` is the source shown in the arguments and the estimate; none when the list
    // is empty. `outputFolder` is where its output would go.
    PresetEditor(QWidget* parent, const QString& title, const profiles::Preset& start,
                 const profiles::EncoderSet& encoders, const MediaFile* source, std::string outputFolder);

    // The fields. The encoder boxes take a name typed in, and the special first items
    // ("No video", "Container's default").
    QLineEdit* NameBox() const { return nameBox; }
    QComboBox* ContainerBox() const { return containerBox; }
    QLineEdit* ExtensionBox() const { return extensionBox; }
    QComboBox* VideoCodecBox() const { return videoBox; }
    QComboBox* FrameBox() const { return frameBox; }
    QLineEdit* WidthBox() const { return widthBox; }
    QLineEdit* HeightBox() const { return heightBox; }
    QComboBox* RateBox() const { return rateBox; }
    QLineEdit* RateValueBox() const { return rateValueBox; }
    QLineEdit* FrameRateBox() const { return frameRateBox; }
    QComboBox* AudioCodecBox() const { return audioBox; }
    QLineEdit* AudioBitrateBox() const { return audioBitrateBox; }
    QLineEdit* SampleRateBox() const { return sampleRateBox; }
    QLineEdit* ChannelsBox() const { return channelsBox; }
    QLineEdit* ExtraBox() const { return extraBox; }

    // What it shows.
    QPlainTextEdit* ArgumentsView() const { return argumentsView; }
    CLabel* EstimateLabel() const { return estimateLabel; }
    // The reason beside a field; empty when the field is sound.
    QString ErrorText(profiles::DraftField field) const;
    CButtonST* SaveButton() const { return saveButton; }
    CButtonST* CancelButton() const { return cancelButton; }

    profiles::PresetDraft Draft() const;
    // The preset of the fields as they stand (valid once Save is on).
    const profiles::PresetDraft::Outcome& Current() const { return current; }

    static constexpr const char* kNoVideo = "No video";
    static constexpr const char* kNoSound = "No sound";
    static constexpr const char* kDefaultEncoder = "Container's default";

private:
    void Fill(const profiles::PresetDraft& draft);
    void Refresh();
    QLineEdit* AddBox(int row, const QString& caption, int width);
    QComboBox* AddCombo(int row, const QString& caption, int width, bool editable);
    void AddError(int row, profiles::DraftField field, int x = -1, int width = -1);

    const profiles::EncoderSet& encoders;
    MediaFile source;
    bool hasSource = false;
    std::string outputFolder;

    QLineEdit* nameBox;
    QComboBox* containerBox;
    QLineEdit* extensionBox;
    QComboBox* videoBox;
    QComboBox* frameBox;
    QLineEdit* widthBox;
    CLabel* byLabel;
    QLineEdit* heightBox;
    QComboBox* rateBox;
    QLineEdit* rateValueBox;
    QLineEdit* frameRateBox;
    QComboBox* audioBox;
    QLineEdit* audioBitrateBox;
    QLineEdit* sampleRateBox;
    QLineEdit* channelsBox;
    QLineEdit* extraBox;
    QPlainTextEdit* argumentsView;
    CLabel* estimateLabel;
    CButtonST* saveButton;
    CButtonST* cancelButton;
    std::map<profiles::DraftField, CLabel*> errors;
    profiles::PresetDraft::Outcome current;
};

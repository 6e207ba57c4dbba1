/*
 * Turns a stream choice and the listed files into the items of the track menu, and turns a picked
 * item's command back into a change of that choice. Both directions number the languages by their
 * place in a sorted list that is built again from the files each time, so a language command keeps
 * its meaning only while the files' languages stay the same between showing the menu and applying
 * it. Sound and subtitles are separate parts of the choice: a command for one leaves the other as
 * it was.
 */
#include "app/TrackMenu.h"

#include <QMenu>
#include <set>

#include "base/CoreText.h"

namespace {

constexpr int kAllSound = kTrackMenuFirstCommand;
constexpr int kDefaultSound = kTrackMenuFirstCommand + 1;
constexpr int kKeepSubtitles = kTrackMenuFirstCommand + 2;
constexpr int kBurnSubtitles = kTrackMenuFirstCommand + 3;
constexpr int kNoSubtitles = kTrackMenuFirstCommand + 4;
// With the first command at 40001, the fixed items take 40001 to 40005 and the languages start at
// 40011; the limit of 40 languages ends them at 40050.
constexpr int kFirstLanguage = kTrackMenuFirstCommand + 10;
constexpr size_t kMostLanguages = 40;

// The languages of the listed files' sound tracks, in alphabetical order.
std::vector<std::string> Languages(const std::vector<MediaFile>& files)
{
    // The set both sorts and drops duplicates: tracks in "ger", "eng" and "eng" give "eng", "ger".
    // A track without a language adds nothing.
    std::set<std::string> found;
    for (const MediaFile& file : files)
        for (const MediaStream& stream : file.contents.streams)
            if (stream.kind == MediaStream::Kind::Audio && !stream.language.empty())
                found.insert(stream.language);
    std::vector<std::string> languages(found.begin(), found.end());
    // Languages cut off here have no item and no command either, since ApplyTrackCommand looks
    // them up in this same shortened list.
    if (languages.size() > kMostLanguages)
        languages.resize(kMostLanguages);
    return languages;
}

}  // namespace

std::vector<TrackMenuItem> TrackMenuItems(const profiles::StreamChoice& choice, const std::vector<MediaFile>& files)
{
    using Sound = profiles::StreamChoice::Sound;
    using Subtitles = profiles::StreamChoice::Subtitles;
    std::vector<TrackMenuItem> items = {
        {kAllSound, CoreText(QT_TRANSLATE_NOOP("Core", "Every Sound Track")), choice.sound == Sound::All, false},
        {kDefaultSound, CoreText(QT_TRANSLATE_NOOP("Core", "The Default Sound Track")), choice.sound == Sound::Default, false},
    };
    const std::vector<std::string> languages = Languages(files);
    // A language is checked only when it is the single one chosen. A choice of two languages
    // leaves every sound item unchecked.
    for (size_t i = 0; i < languages.size(); ++i)
        items.push_back({kFirstLanguage + static_cast<int>(i),
                         CoreText(QT_TRANSLATE_NOOP("Core", "Sound in %1"), {languages[i]}),
                         choice.sound == Sound::Languages && choice.languages == std::vector<std::string>{languages[i]},
                         false});
    items.push_back({kKeepSubtitles, CoreText(QT_TRANSLATE_NOOP("Core", "Keep the Subtitles")),
                     choice.subtitles == Subtitles::Keep, true});
    items.push_back({kBurnSubtitles, CoreText(QT_TRANSLATE_NOOP("Core", "Draw the Subtitles into the Picture")),
                     choice.subtitles == Subtitles::Burn, true});
    items.push_back({kNoSubtitles, CoreText(QT_TRANSLATE_NOOP("Core", "No Subtitles")), choice.subtitles == Subtitles::None, true});
    return items;
}

bool ApplyTrackCommand(int command, const std::vector<MediaFile>& files, profiles::StreamChoice& choice)
{
    using Sound = profiles::StreamChoice::Sound;
    using Subtitles = profiles::StreamChoice::Subtitles;
    switch (command) {
    // The languages are cleared along with the change, so that none of an earlier language choice
    // stay behind.
    case kAllSound: choice.sound = Sound::All; choice.languages.clear(); return true;
    case kDefaultSound: choice.sound = Sound::Default; choice.languages.clear(); return true;
    case kKeepSubtitles: choice.subtitles = Subtitles::Keep; return true;
    case kBurnSubtitles: choice.subtitles = Subtitles::Burn; return true;
    case kNoSubtitles: choice.subtitles = Subtitles::None; return true;
    default: break;
    }
    const std::vector<std::string> languages = Languages(files);
    // 40012 gives 1, the second language; 40006, in the gap, gives -5 and is refused with the
    // choice untouched.
    const int language = command - kFirstLanguage;
    if (language < 0 || static_cast<size_t>(language) >= languages.size())
        return false;
    choice.sound = Sound::Languages;
    choice.languages = {languages[static_cast<size_t>(language)]};
    return true;
}

void AddTrackMenu(QMenu& menu, const profiles::StreamChoice& choice, const std::vector<MediaFile>& files)
{
    QMenu* tracks = menu.addMenu(QString::fromUtf8(CoreText(QT_TRANSLATE_NOOP("Core", "Tracks")).c_str()));
    bool subtitles = false;
    for (const TrackMenuItem& item : TrackMenuItems(choice, files)) {
        // The separator goes in where the flag turns from false to true, so the subtitle items
        // must stay together to get just one.
        if (item.subtitles && !subtitles)
            tracks->addSeparator();
        subtitles = item.subtitles;
        QAction* action = tracks->addAction(QString::fromUtf8(item.text.c_str()));
        action->setCheckable(true);
        action->setChecked(item.checked);
        action->setData(item.command);
    }
}

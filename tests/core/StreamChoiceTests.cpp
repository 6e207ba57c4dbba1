// The choice of tracks as the command line and the saved batch spell it, and the words
// it gives a file of several tracks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "profiles/Catalogue.h"
#include "profiles/Preset.h"
#include "profiles/StreamChoice.h"
#include "sources/MediaFile.h"

using profiles::StreamChoice;

TEST(StreamChoice, IsReadAsItIsWrittenAndRefusesWhatIsNone)
{
    struct Case {
        const char* text;
        bool sound;  // a --audio-tracks value, else a --subtitles one
        bool ok;
        const char* written;  // as written again
    };
    const Case cases[] = {
        {"all", true, true, "all"},          {"default", true, true, "default"},
        {"JPN,eng", true, true, "jpn,eng"},  {"jpn", true, true, "jpn"},
        {"", true, false, ""},               {"ja", true, false, ""},
        {"jpn,", true, false, ""},           {"jpn,e1g", true, false, ""},
        {"keep", false, true, "keep"},       {"burn", false, true, "burn"},
        {"none", false, true, "none"},       {"Burn", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StreamChoice choice;
        choice.sound = StreamChoice::Sound::Default;
        const bool ok = c.sound ? profiles::ReadSoundChoice(c.text, choice) : profiles::ReadSubtitleChoice(c.text, choice);
        EXPECT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(c.sound ? profiles::SoundChoiceText(choice) : profiles::SubtitleChoiceText(choice), c.written);
        } else if (c.sound) {
            EXPECT_EQ(choice.sound, StreamChoice::Sound::Default);
        }
    }
}

// A file of two sound tracks (the default second) and one text and one bitmap subtitle
// through a device preset, the shelf's MP4 and its MKV; burned in, the text track goes
// into the picture's filters after the frame's own, and a name stays one value of them.
TEST(StreamChoice, WordsPickTheTracksTheContainerHolds)
{
    MediaFile source;
    source.sourcePath = "/films/it's, [1].mkv";
    source.width = 640;
    source.height = 480;
    source.hasVideo = source.hasAudio = true;
    const auto add = [&](MediaStream::Kind kind, const char* codec, const char* language, bool isDefault, int index) {
        MediaStream stream;
        stream.kind = kind;
        stream.codec = codec;
        stream.language = language;
        stream.isDefault = isDefault;
        stream.kindIndex = index;
        source.contents.streams.push_back(stream);
    };
    add(MediaStream::Kind::Video, "AVC", "", true, 0);
    add(MediaStream::Kind::Audio, "AAC", "jpn", false, 0);
    add(MediaStream::Kind::Audio, "AAC", "eng", true, 1);
    add(MediaStream::Kind::Text, "PGS", "eng", false, 0);
    add(MediaStream::Kind::Text, "UTF-8", "eng", true, 1);
    add(MediaStream::Kind::Text, "EIA-608", "", false, -1);  // captions inside the picture
    // A font, which serves the subtitles alone, and a file of another kind.
    source.contents.attachmentCount = 2;
    source.contents.fontCount = 1;

    const profiles::Catalogue& catalogue = profiles::Catalogue::Instance();
    const profiles::Preset& avi = *catalogue.FindByName("Pocket PC (.avi)");
    const profiles::Preset& mp4 = *catalogue.Find(profiles::Catalogue::kShelfFirstId);
    const profiles::Preset& mkv = *catalogue.Find(profiles::Catalogue::kShelfFirstId + 2);
    StreamChoice keep, burn, french;
    burn.subtitles = StreamChoice::Subtitles::Burn;
    ASSERT_TRUE(profiles::ReadSoundChoice("fre", french));
    using Words = std::vector<std::string>;
    struct Case {
        const char* what;
        const profiles::Preset& preset;
        const StreamChoice& choice;
        Words words;
        std::string leftOut;
    };
    const Case cases[] = {
        {"device: the default track", avi, keep, {"-map", "0:V:0?", "-map", "0:a:1"},
         "1 sound track left out: AVI holds one; 2 subtitle tracks left out: AVI cannot hold them; "
         "1 attachment left out: AVI cannot hold it"},
        {"device: no track of the language, the default", avi, french, {"-map", "0:V:0?", "-map", "0:a:1"},
         "2 subtitle tracks left out: AVI cannot hold them; 1 attachment left out: AVI cannot hold it"},
        {"MP4: both sounds, the text as mov_text", mp4, keep,
         {"-map", "0:V:0?", "-map", "0:a:0", "-map", "0:a:1", "-map", "0:s:1", "-c:s", "mov_text"},
         "1 bitmap subtitle track left out: MP4 cannot hold it; 1 attachment left out: MP4 cannot hold it"},
        {"MKV: everything as it is", mkv, keep,
         {"-map", "0:V:0?", "-map", "0:a:0", "-map", "0:a:1", "-map", "0:s:0", "-map", "0:s:1", "-c:s", "copy",
          "-map", "0:t?"},
         ""},
        {"MKV: burned in, no subtitle tracks", mkv, burn,
         {"-map", "0:V:0?", "-map", "0:a:0", "-map", "0:a:1", "-map", "0:t?"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Words all = c.preset.Arguments(source, c.choice);
        ASSERT_GE(all.size(), c.words.size());
        EXPECT_EQ(Words(all.end() - static_cast<long>(c.words.size()), all.end()), c.words);
        EXPECT_EQ(profiles::StreamsLeftOut(c.preset, source, c.choice), c.leftOut);
    }
    const Words burned = mp4.Arguments(source, burn);
    const auto vf = std::find(burned.begin(), burned.end(), "-vf");
    ASSERT_NE(vf, burned.end());
    EXPECT_EQ(*(vf + 1), std::string(R"(subtitles=filename=file\\:/films/it\\\'s\, \[1\].mkv:si=1,)") +
                             profiles::kAtMost1080Filter);
    // Without a choice of tracks to make, the words are those of a plain file.
    MediaFile plain = source;
    plain.contents.streams.resize(2);
    plain.contents.attachmentCount = plain.contents.fontCount = 0;
    MediaFile bare = source;
    bare.contents = MediaContents();
    EXPECT_EQ(mp4.Arguments(plain, burn), mp4.Arguments(bare));
    EXPECT_EQ(avi.Arguments(plain, keep), avi.Arguments(bare));
}

/*
 * Checks the way between a preset and the text fields of its editor: PresetDraft::Build turns
 * fields into a preset or into errors kept by field, and PresetDraft::From turns a preset back
 * into fields. The table tests each change one good draft, build it and compare arguments or
 * errors; others send catalogue presets through both steps and expect the same meaning. Build
 * checks encoder names against an EncoderSet, and an unknown set switches that check off, which
 * frees the catalogue tests from the installed ffmpeg. The rest covers splitting and joining
 * option words, the cached encoder list, and storing a preset whose name is taken.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <utime.h>

#include "profiles/Catalogue.h"
#include "profiles/EncoderList.h"
#include "profiles/PresetDraft.h"
#include "profiles/PresetFile.h"
#include "profiles/PresetCommands.h"
#include "profiles/UserPresets.h"
#include "sources/MediaFile.h"
#include "support/TestSupport.h"

using namespace profiles;
using testsupport::TempDir;

namespace {

// A 4:3 source with both streams, so neither half of a preset's arguments is dropped for want of a
// stream. It sets no duration; the test that compares estimates adds one.
MediaFile PictureAndSound()
{
    MediaFile source;
    source.hasVideo = source.hasAudio = true;
    source.width = 640;
    source.height = 480;
    return source;
}

// A sound draft: H.264 at constant quality, AAC, into MP4.
PresetDraft H264Draft()
{
    // Numbers are text, as typed, and in the field's own unit: "128" becomes -b:a 128k. The draft
    // has no errors against SomeEncoders, so an error after a change comes from that change.
    PresetDraft d;
    d.name = "My H.264";
    d.extension = ".mp4";
    d.container = "mp4";
    d.videoCodec = "libx264";
    d.rate = PresetDraft::Rate::Quality;
    d.rateValue = "23";
    d.audioCodec = "aac";
    d.audioBitrate = "128";
    return d;
}

// Each entry is a kind, 'V' or 'A', and a name. libx265 and libopus are absent, and the
// wrong-field cases depend on that.
EncoderSet SomeEncoders()
{
    EncoderSet set;
    // Without this Build would accept every encoder name.
    set.known = true;
    set.encoders = {{'V', "libx264", ""}, {'V', "mpeg4", ""}, {'A', "aac", ""}, {'A', "flac", ""}};
    return set;
}

}  // namespace

TEST(PresetDraftTest, FieldsGiveTheirArgumentsInOrder)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing; each gets a fresh
        // draft to change.
        void (*change)(PresetDraft&);
        std::vector<std::string> arguments;  // for a 4:3 source with sound
        SizeRule size;
    };
    const Case cases[] = {
        {"quality", [](PresetDraft&) {},
         {"-c:v", "libx264", "-crf", "23", "-c:a", "aac", "-b:a", "128k", "-f", "mp4"}, SizeRule::Quality},
        {"fixed frame, bitrate, frame rate, sound settings, further options",
         [](PresetDraft& d) {
             // The further options are parted by what they belong to: "-g 50" goes among the
             // video's arguments, before the bitrate, and "-movflags +faststart" behind the
             // sound's. With the container cleared there is no -f.
             d.videoCodec = "mpeg4";
             d.frame = PresetDraft::Frame::Fixed;
             d.width = "320";
             d.height = "240";
             d.rate = PresetDraft::Rate::Bitrate;
             d.rateValue = "800";
             d.frameRate = "25";
             d.sampleRate = "44100";
             d.channels = "2";
             d.container.clear();
             d.extra = "-g 50 -movflags +faststart";
         },
         {"-s", "320x240", "-c:v", "mpeg4", "-r", "25", "-g", "50", "-b:v", "800k", "-c:a", "aac", "-b:a", "128k",
          "-ar", "44100", "-ac", "2", "-movflags", "+faststart"},
         SizeRule::Bitrates},
        {"largest height, fit in a size",
         [](PresetDraft& d) {
             // Becomes scale=-2:'min(720,ih)': a lower picture keeps its height, and -2 lets
             // ffmpeg work out an even width in proportion.
             d.frame = PresetDraft::Frame::MaxHeight;
             d.maxHeight = "720";
             d.rate = PresetDraft::Rate::FitSize;
             // Megabytes are decimal: 8.5 times 1,000,000 gives -fit_size 8500000. The video gets
             // neither -crf nor -b:v, since the size decides its rate.
             d.rateValue = "8.5";
         },
         {"-vf", "scale=-2:'min(720,ih)'", "-c:v", "libx264", "-c:a", "aac", "-b:a", "128k", "-f", "mp4", "-fit_size",
          "8500000"},
         SizeRule::FitSize},
        {"sound only, lossless",
         [](PresetDraft& d) {
             // The draft still holds libx264 and its quality of 23; with pictures off they must
             // not reach the arguments, and -vn stands in their place.
             d.video = false;
             d.audioCodec = "flac";
             d.audioBitrate.clear();
             d.container.clear();
             d.extension = ".flac";
             d.extra = "-compression_level 8 -g 12";  // a video option, dropped without pictures
         },
         {"-vn", "-c:a", "flac", "-compression_level", "8"}, SizeRule::Lossless},
        {"no sound, the container's own video encoder",
         [](PresetDraft& d) {
             // Without an encoder's name a quality cannot be given, which a case of the next test
             // refuses. So the rate is set to Bitrate and left blank, and neither -c:v nor -b:v is
             // written.
             d.audio = false;
             d.videoCodec.clear();
             d.rate = PresetDraft::Rate::Bitrate;
             d.rateValue.clear();
         },
         {"-an", "-f", "mp4"}, SizeRule::Bitrates},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetDraft d = H264Draft();
        c.change(d);
        const PresetDraft::Outcome out = d.Build(SomeEncoders());
        // The text after << is evaluated only when the assertion fails, so an empty error map is
        // not dereferenced on success.
        ASSERT_TRUE(out.Sound()) << out.errors.begin()->second;
        EXPECT_EQ(out.preset.Arguments(PictureAndSound()), c.arguments);
        EXPECT_EQ(out.preset.size, c.size);
        // What is saved reads back as the same preset.
        Preset again;
        // Checks the file format as well as the draft: arguments that Build can make but the
        // reader cannot take back would lose the user's work on saving.
        ASSERT_TRUE(ReadPresetText(PresetFileText(out.preset), again).ok);
        EXPECT_EQ(again.Arguments(PictureAndSound()), c.arguments);
        // The draft made from it gives the same arguments again.
        const PresetDraft::Outcome twice = PresetDraft::From(out.preset).Build(SomeEncoders());
        ASSERT_TRUE(twice.Sound());
        EXPECT_EQ(twice.preset.Arguments(PictureAndSound()), c.arguments);
    }
}

TEST(PresetDraftTest, EachWrongFieldIsNamedBesideItAndNoOther)
{
    struct Case {
        void (*change)(PresetDraft&);
        // The field beside which the editor shows the reason. With both streams off that is the
        // sound encoder's, although two switches cause the error.
        DraftField field;
        const char* says;  // a word of the reason
    };
    const Case cases[] = {
        {[](PresetDraft& d) { d.name = ""; }, DraftField::Name, "empty"},
        {[](PresetDraft& d) { d.name = "tab\there"; }, DraftField::Name, "control"},
        {[](PresetDraft& d) { d.extension = "mp4"; }, DraftField::Extension, "dot"},
        {[](PresetDraft& d) { d.container = "v4l2"; }, DraftField::Container, "v4l2"},
        {[](PresetDraft& d) { d.videoCodec = "libx265"; }, DraftField::VideoCodec, "no video encoder libx265"},
        {[](PresetDraft& d) { d.audioCodec = "libopus"; }, DraftField::AudioCodec, "no sound encoder libopus"},
        {[](PresetDraft& d) { d.video = d.audio = false; }, DraftField::AudioCodec, "pictures or sound"},
        {[](PresetDraft& d) { d.frame = PresetDraft::Frame::Fixed, d.width = "321", d.height = "240"; },
         DraftField::FrameSize, "even"},
        {[](PresetDraft& d) { d.frame = PresetDraft::Frame::MaxHeight, d.maxHeight = "big"; }, DraftField::FrameSize,
         "height"},
        {[](PresetDraft& d) { d.rate = PresetDraft::Rate::Bitrate, d.rateValue = "-800"; }, DraftField::Rate,
         "kbit/s"},
        {[](PresetDraft& d) { d.rateValue = "70"; }, DraftField::Rate, "0 (best) to 63"},
        {[](PresetDraft& d) { d.videoCodec = ""; }, DraftField::Rate, "encoder"},
        {[](PresetDraft& d) { d.videoCodec = "mpeg4", d.rate = PresetDraft::Rate::FitSize, d.rateValue = "10"; },
         DraftField::Rate, "H.264"},
        {[](PresetDraft& d) { d.rate = PresetDraft::Rate::FitSize, d.rateValue = "0"; }, DraftField::Rate, "between"},
        {[](PresetDraft& d) { d.frameRate = "0"; }, DraftField::FrameRate, "frames per second"},
        {[](PresetDraft& d) { d.audioBitrate = "lots"; }, DraftField::AudioBitrate, "kbit/s"},
        // A number beyond a double's range, after a field whose number is in range.
        {[](PresetDraft& d) {
             d.frame = PresetDraft::Frame::MaxHeight, d.maxHeight = "720", d.rate = PresetDraft::Rate::Bitrate;
             // Four hundred nines are close to 1e400, past the largest double of about 1.8e308.
             // The conversion overflows, and the field has to be refused for it even though 720,
             // read before it, was fine.
             d.rateValue = std::string(400, '9');
         },
         DraftField::Rate, "kbit/s"},
        {[](PresetDraft& d) { d.sampleRate = "44.1"; }, DraftField::SampleRate, "Hz"},
        {[](PresetDraft& d) { d.channels = "9"; }, DraftField::Channels, "1 to 8"},
        {[](PresetDraft& d) { d.extra = "-i /etc/passwd"; }, DraftField::Extra, "-i"},
        {[](PresetDraft& d) { d.extra = "-vf 'movie=/tmp/x.png'"; }, DraftField::Extra, "movie"},
        {[](PresetDraft& d) { d.extra = "-preset 'slow"; }, DraftField::Extra, "not closed"},
        {[](PresetDraft& d) { d.extra = "-c:v mpeg4"; }, DraftField::Extra, "own field"},
        {[](PresetDraft& d) { d.frame = PresetDraft::Frame::MaxHeight, d.maxHeight = "720", d.extra = "-vf hflip"; },
         DraftField::Extra, "-vf"},
    };
    for (const Case& c : cases) {
        PresetDraft d = H264Draft();
        c.change(d);
        const PresetDraft::Outcome out = d.Build(SomeEncoders());
        SCOPED_TRACE(c.says);
        // Stops the test before begin() is dereferenced on an empty map. Exactly one error also
        // means that a wrong field does not raise a second complaint beside another.
        ASSERT_EQ(out.errors.size(), 1u);
        ASSERT_EQ(out.errors.begin()->first, c.field);
        EXPECT_NE(out.errors.begin()->second.find(c.says), std::string::npos) << out.errors.begin()->second;
        EXPECT_FALSE(out.Sound());
    }
    // An unknown list of encoders checks no names.
    PresetDraft d = H264Draft();
    // The very name that a case above refuses: an EncoderSet{} is not known, so there is no list
    // to miss it from.
    d.videoCodec = "libx265";
    EXPECT_TRUE(d.Build(EncoderSet{}).Sound());
}

TEST(PresetDraftTest, EveryPresetOfTheCatalogueOpensSoundAndKeepsItsMeaning)
{
    const Catalogue catalogue("");
    for (const Preset& p : catalogue.Presets()) {
        SCOPED_TRACE(p.name);
        // From has no way to report a failure; what it could not put into a field shows in the
        // Build that follows.
        const PresetDraft draft = PresetDraft::From(p);
        const PresetDraft::Outcome out = draft.Build(EncoderSet{});
        ASSERT_TRUE(out.Sound()) << static_cast<int>(out.errors.begin()->first) << ": " << out.errors.begin()->second;
        // The same options, maybe under other spellings (-vcodec as -c:v, 800000 as 800k) and
        // in another order: the same number of arguments, and the same codecs and size rule.
        const std::vector<std::string> before = p.Arguments(PictureAndSound());
        EXPECT_EQ(out.preset.Arguments(PictureAndSound()).size(), before.size());
        EXPECT_EQ(out.preset.videoCodec, p.videoCodec);
        EXPECT_EQ(out.preset.audioCodec, p.audioCodec);
        // With the codecs this guards what a count of arguments cannot see, for example a video
        // preset that came back as sound alone.
        EXPECT_EQ(out.preset.soundOnly, p.soundOnly);
    }
}

// The editor and the shelf read one table of codec facts: a shelf preset opened in the
// editor and saved again has the shelf's rate, quality option and estimate.
TEST(PresetDraftTest, TheShelfOpenedInTheEditorKeepsItsRateAndEstimate)
{
    const Catalogue catalogue("");
    MediaFile clip = PictureAndSound();
    // Gives the clip a frame size, a length and a frame rate, so that the estimate for a constant
    // quality has figures to work from and comes out above 0, as asked below.
    clip.width = 1920;
    clip.height = 1080;
    clip.durationSeconds = 60;
    clip.frameRate = 25;
    int checked = 0;
    for (const Preset& p : catalogue.Presets()) {
        // Leaves out the built-ins, whose ids lie below the shelf's, and shelf presets that state
        // a bitrate, a size or no rate.
        if (p.id < Catalogue::kShelfFirstId || p.rate.kind != RateKind::Quality)
            continue;
        SCOPED_TRACE(p.name);
        const PresetDraft draft = PresetDraft::From(p);
        EXPECT_EQ(draft.rate, PresetDraft::Rate::Quality);
        const PresetDraft::Outcome out = draft.Build(EncoderSet{});
        ASSERT_TRUE(out.Sound()) << out.errors.begin()->second;
        EXPECT_EQ(out.preset.rate.kind, RateKind::Quality);
        EXPECT_EQ(out.preset.rate.value, p.rate.value);
        // The same words; the shelf's frame filter stands among the further options.
        std::vector<std::string> before = p.Arguments(clip), after = out.preset.Arguments(clip);
        // Sorted because the frame filter may change its place when it moves to the further
        // options. The comparison still catches a word that is lost, added or altered.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        EXPECT_EQ(out.preset.EstimateOutputSize(clip), p.EstimateOutputSize(clip));
        // Two estimates of 0 would pass the comparison above as well.
        EXPECT_GT(out.preset.EstimateOutputSize(clip), 0);
        ++checked;
    }
    // Without the count a loop that skipped everything would pass. It has to be changed along with
    // the number of shelf presets that use a quality.
    EXPECT_EQ(checked, 4);
}

// The fields come from the preset's facts; an option word that only looks like a field's
// (the largest-height filter with more after it) stays a word.
TEST(PresetDraftTest, WordsThatLookLikeAFieldStayWords)
{
    // Filled in directly, without the file reader, so the test depends on From and Build alone.
    Preset p;
    p.name = "Mine";
    p.extension = ".mp4";
    p.videoCodec = "libx264";
    p.videoNeedsPicture = true;
    // Up to the comma this is what a largest height of 720 writes. Taking it for that field would
    // lose the hflip.
    p.videoOptions = {"-vf", "scale=-2:'min(720,ih)',hflip"};
    p.rate = {RateKind::Bitrate, 800000};
    const PresetDraft d = PresetDraft::From(p);
    EXPECT_EQ(d.frame, PresetDraft::Frame::Source);
    EXPECT_EQ(d.maxHeight, "");
    EXPECT_EQ(d.rate, PresetDraft::Rate::Bitrate);
    // The preset counts bits per second, the field kbit/s: 800000 / 1000 gives "800".
    EXPECT_EQ(d.rateValue, "800");
    // A word with quotes in it is put in single quotes, and each quote inside is written '"'"':
    // close, a quote in double quotes, open again. Pieces that touch form one word, so splitting
    // gives the filter back as it was.
    EXPECT_EQ(d.extra, "-vf 'scale=-2:'\"'\"'min(720,ih)'\"'\"',hflip'");
    const PresetDraft::Outcome out = d.Build(EncoderSet{});
    ASSERT_TRUE(out.Sound()) << out.errors.begin()->second;
    EXPECT_EQ(out.preset.Arguments(PictureAndSound()), p.Arguments(PictureAndSound()));
}

// Quoted and bare pieces that touch make one word: a'b c'"d" gives "ab cd". A pair of quotes with
// nothing between them is a word too, an empty one, whereas a run of blanks makes none.
TEST(PresetDraftTest, OptionWordsSplitAtBlanksOutsideQuotesOnly)
{
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"", {}},
        {"  -g   50\t-bf 2 ", {"-g", "50", "-bf", "2"}},
        {"-vf 'scale=1280:-2, hflip'", {"-vf", "scale=1280:-2, hflip"}},
        {"-x \"it's\" ''", {"-x", "it's", ""}},
        {"a'b c'\"d\"", {"ab cd"}},
        {"$HOME `id` ; rm *", {"$HOME", "`id`", ";", "rm", "*"}},  // no shell: plain words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> words;
        std::string reason;
        ASSERT_TRUE(SplitOptionWords(c.text, words, reason));
        EXPECT_EQ(words, c.words);
        std::vector<std::string> again;
        // The joined text may be quoted differently from the text typed; the words must be the
        // same, the empty one included, or saving a draft would change its options.
        ASSERT_TRUE(SplitOptionWords(JoinOptionWords(words), again, reason));
        EXPECT_EQ(again, c.words);
    }
    std::vector<std::string> words;
    std::string reason;
    EXPECT_FALSE(SplitOptionWords("-x \"open", words, reason));
    EXPECT_NE(reason.find("not closed"), std::string::npos);
}

TEST(EncoderListTest, AskedOnceThenAgainWhenFfmpegChanges)
{
    // The test runs a real ffmpeg and fails here when none is found.
    const std::string system = FindFfmpegProgram();
    ASSERT_FALSE(system.empty());
    TempDir dir;
    // A copy of its own, so that the test can change it.
    const std::string ffmpeg = dir / "ffmpeg";
    testsupport::WriteFile(ffmpeg, testsupport::ReadFile(system));
    // The copy is written as plain data, so it needs the right to be executed before it can be
    // asked for its encoders.
    ASSERT_EQ(::chmod(ffmpeg.c_str(), 0755), 0);
    const std::string cache = dir / "cache";

    // Written by each call, true or false. The checks below rely on it, as one variable serves all
    // the calls.
    bool asked = false;
    const EncoderSet first = LoadEncoders(ffmpeg, cache, &asked);
    ASSERT_TRUE(first.known) << first.problem;
    EXPECT_TRUE(asked);
    // The encoders Debian's ffmpeg always has, each under its kind.
    EXPECT_TRUE(first.Has('V', "mpeg4"));
    EXPECT_TRUE(first.Has('A', "aac"));
    // The kind is part of the match: the name mpeg4 is listed, but as a video encoder.
    EXPECT_FALSE(first.Has('A', "mpeg4"));
    EXPECT_TRUE(testsupport::Exists(cache + "/encoders.txt"));

    const EncoderSet second = LoadEncoders(ffmpeg, cache, &asked);
    // The list came from the cache file, and asked went back from true to false.
    EXPECT_FALSE(asked);
    EXPECT_EQ(second.Names('V'), first.Names('V'));
    EXPECT_EQ(second.Names('A'), first.Names('A'));

    // Another time of change is another ffmpeg.
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(::utime(ffmpeg.c_str(), &times), 0);
    LoadEncoders(ffmpeg, cache, &asked);
    EXPECT_TRUE(asked);

    const EncoderSet none = LoadEncoders(dir / "no-ffmpeg", cache, &asked);
    EXPECT_FALSE(none.known);
    // No program, nothing to run, and the cached list of the other path is not handed out in its
    // place.
    EXPECT_FALSE(asked);
    EXPECT_TRUE(none.Has('V', "anything"));  // nothing to check against
}

// Each case starts from a folder with "Own" and "Other" and stores a third preset as a new one or
// over the file of "Own". It then compares the question put, the outcome and what the folder
// holds.
TEST(StoreUserPresetTest, ATakenNameIsAskedAboutAndAnsweredAsTheUserSays)
{
    struct Case {
        const char* what;
        const char* name;     // the stored preset's name
        bool editOwn;         // stored over the file of "Own" (edit or rename) rather than as a new one
        TakenAnswer answer;
        bool asked;
        // What the callback is told: true when the name belongs to a user preset, false for a
        // built-in. It stays false when no question is put.
        bool canReplace;
        // Replacing "Other" with a preset called "other" leaves "Other" in this list: the preset
        // that takes its place keeps the spelling already there.
        std::vector<std::string> names;  // the user presets' names afterwards, sorted
        const char* otherName;           // what the file of "Other" holds afterwards; "" when gone
    };
    const Case cases[] = {
        {"new, free name", "Fresh", false, TakenAnswer::Cancel, false, false, {"Fresh", "Other", "Own"}, "Other"},
        {"new, taken, cancelled", "other", false, TakenAnswer::Cancel, true, true, {"Other", "Own"}, "Other"},
        {"new, taken, kept both", "other", false, TakenAnswer::KeepBoth, true, true, {"Other", "Own", "other (2)"},
         "Other"},
        {"new, taken, replaced", "other", false, TakenAnswer::Replace, true, true, {"Other", "Own"}, "Other"},
        {"edit keeping its name", "Own", true, TakenAnswer::Cancel, false, false, {"Other", "Own"}, "Other"},
        {"rename onto another, replaced", "Other", true, TakenAnswer::Replace, true, true, {"Other"}, "Other"},
        {"a built-in's name, kept both", "Opus audio (.opus)", false, TakenAnswer::KeepBoth, true, false,
         {"Opus audio (.opus) (2)", "Other", "Own"}, "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir / "presets";
        // The Catalogue is a temporary that ends with this statement, so the preset is copied out
        // and no pointer into it is kept.
        Preset base = *Catalogue("").Find(Catalogue::kShelfFirstId);
        base.name = "Own";
        const std::string own = AddUserPreset(base, folder).path;
        base.name = "Other";
        const std::string other = AddUserPreset(base, folder).path;
        // Read after both files exist, because this is the catalogue in which StoreUserPreset
        // looks for taken names.
        const Catalogue catalogue(folder);

        // The stored preset is told apart by its sound.
        Preset stored = *catalogue.Find(Catalogue::kShelfFirstId + 4);
        stored.name = c.name;
        bool asked = false, canReplace = false;
        // The second argument is the file being edited. With it, finding the preset's own name in
        // the catalogue is no clash, so "Own" stored over itself asks nothing.
        const StoreOutcome out = StoreUserPreset(stored, c.editOwn ? own : "", folder, catalogue,
                                                 [&](const std::string&, bool replace) {
                                                     asked = true;
                                                     canReplace = replace;
                                                     return c.answer;
                                                 });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(canReplace, c.canReplace);
        // Some cases list Cancel although no question is expected; there the answer goes unused
        // and the preset has to be stored.
        EXPECT_EQ(out.cancelled, c.asked && c.answer == TakenAnswer::Cancel);
        EXPECT_EQ(out.ok, !out.cancelled) << out.reason;
        // Read from the folder afresh; the catalogue made before the call does not show what was
        // stored.
        const Catalogue after(folder);
        std::vector<std::string> names;
        for (const Preset& p : after.Presets())
            if (p.id >= Catalogue::kUserFirstId)
                names.push_back(p.name);
        // Sorting by bytes puts capitals before small letters, so "other (2)" comes after "Own",
        // as in the table.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        if (out.ok) {
            Preset written;
            ASSERT_TRUE(ReadPresetFile(out.path, written).ok);
            // Only the options are compared, since the name may have gained a number or taken the
            // spelling of the preset it replaced.
            EXPECT_EQ(written.Arguments(PictureAndSound()), stored.Arguments(PictureAndSound()));
        }
        // The file of "Own" goes in one case alone: renamed onto "Other" and replacing it, the
        // preset moves into that file, and its old one would otherwise leave a second copy.
        EXPECT_EQ(testsupport::Exists(own), !(c.editOwn && c.answer == TakenAnswer::Replace && c.asked));
        Preset otherNow;
        // The file of "Other" is there after every case, with its old contents or with the preset
        // that replaced them.
        ASSERT_TRUE(ReadPresetFile(other, otherNow).ok);
        EXPECT_EQ(otherNow.name, c.otherName);
    }
}

/*
 * Saves a batch of conversion jobs as JSON, reads it back, and keeps the saved file in step with a
 * running queue. On the way out QueueText builds one object per job with JobObject, and
 * WriteQueueFile replaces the file as a whole. On the way in ReadRoot checks size, syntax, format
 * and version, then ReadQueueFile checks the job count and has ReadJobs take the jobs one by one,
 * so that one bad job does not cost the others. The key names in JobObject and in the reading
 * functions form a pair and have to change together. QueueStore connects this to a JobQueue
 * through signals, and Lock must have succeeded before Follow, because Save does nothing without
 * the lock.
 */
#include "conversion/QueueFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/CoreText.h"
#include "base/AppNames.h"
#include "base/Loudness.h"
#include "base/PathServices.h"
#include "profiles/Catalogue.h"
#include "profiles/PresetFile.h"

namespace {

// Paths are bytes, not always UTF-8: kept percent-encoded.
QString PathText(const std::string& path)
{
    // After encoding, the text is plain ASCII, so the Latin-1 conversion loses nothing. The slash
    // is exempt, which keeps the folders readable: "a b/c" becomes "a%20b/c".
    return QString::fromLatin1(QByteArray(path.data(), static_cast<qsizetype>(path.size())).toPercentEncoding("/"));
}

// The inverse of PathText. A missing value or one that is not a string gives an empty path, which
// ReadRequest takes as "no source".
std::string PathOf(const QJsonValue& value)
{
    return QByteArray::fromPercentEncoding(value.toString().toLatin1()).toStdString();
}

// The two overloads go in opposite directions, to JSON and back, both as UTF-8. Bytes that are not
// valid UTF-8 are replaced on the way, so paths have to go through PathText and PathOf instead.
QString Text(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// Indexed by the numeric value of QueuedJob::State, so the order must follow that enum. The words
// themselves are stored in the file: change one, and ReadOutcome refuses jobs that were saved with
// the old word.
const char* const kStates[] = {"waiting", "converting", "paused", "converted", "warned", "failed", "stopped"};

// These two tables are indexed by MediaStream::Kind and MediaStream::Scan in the same way. Here an
// unknown word does not cost the job: it reads as entry 4, "other", or as entry 0, "unknown".
const char* const kStreamKinds[] = {"video", "audio", "text", "image", "other"};
const char* const kScans[] = {"unknown", "progressive", "interlaced", "top field first", "bottom field first"};

// The index of `name` in `names`, or `fallback` when it is none of them.
template <size_t N>
int IndexOf(const char* const (&names)[N], const QJsonValue& name, int fallback)
{
    // A value that is missing or not a string becomes empty text, matches none of the names and so
    // ends in the fallback.
    const QString text = name.toString();
    for (size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i]))
            return static_cast<int>(i);
    return fallback;
}

// The file's streams, chapters, attachments and tags, which the arguments follow (a
// turned or wide-pixel picture, the sound tracks): a continued job converts as the
// first run would have. Null for a source whose contents are not known.
QJsonValue ContentsObject(const MediaContents& contents)
{
    // With nothing known, JobObject leaves out the "contents" key altogether. ReadContents then
    // gets an empty object and arrives at the same empty contents.
    if (contents.streams.empty() && contents.chapterCount == 0 && contents.attachmentCount == 0 &&
        contents.tags.empty())
        return QJsonValue();
    QJsonArray streams;
    for (const MediaStream& m : contents.streams)
        streams.append(QJsonObject{{"kind", QString::fromLatin1(kStreamKinds[static_cast<int>(m.kind)])},
                                   {"codec", Text(m.codec)},
                                   {"language", Text(m.language)},
                                   {"title", Text(m.title)},
                                   {"default", m.isDefault},
                                   {"forced", m.forced},
                                   {"index", m.kindIndex},
                                   {"displayWidth", m.displayWidth},
                                   {"displayHeight", m.displayHeight},
                                   {"rotation", m.rotation},
                                   {"pixelAspect", static_cast<double>(m.pixelAspect)},
                                   {"scan", QString::fromLatin1(kScans[static_cast<int>(m.scan)])},
                                   {"transfer", Text(m.transfer)},
                                   {"primaries", Text(m.primaries)},
                                   {"bitDepth", m.bitDepth},
                                   {"hdrFormat", Text(m.hdrFormat)},
                                   {"channels", m.channels},
                                   {"channelLayout", Text(m.channelLayout)}});
    // Each tag is a two-element array rather than a key of an object, because a QJsonObject sorts
    // its keys and keeps one value per key: the order of the tags and repeated names would be
    // lost.
    QJsonArray tags;
    for (const auto& [name, value] : contents.tags)
        tags.append(QJsonArray{Text(name), Text(value)});
    return QJsonObject{{"streams", streams},
                       {"chapters", contents.chapterCount},
                       {"attachments", contents.attachmentCount},
                       {"fonts", contents.fontCount},
                       {"tags", tags}};
}

// Cannot fail: a missing or wrongly typed field falls back to empty text, zero or false, and the
// stream index to -1. A job saved without "contents" therefore still loads, with no streams.
MediaContents ReadContents(const QJsonObject& object)
{
    MediaContents contents;
    for (const QJsonValue& value : object.value("streams").toArray()) {
        const QJsonObject o = value.toObject();
        MediaStream m;
        m.kind = static_cast<MediaStream::Kind>(IndexOf(kStreamKinds, o.value("kind"), 4));
        m.codec = Text(o.value("codec"));
        m.language = Text(o.value("language"));
        m.title = Text(o.value("title"));
        m.isDefault = o.value("default").toBool();
        m.forced = o.value("forced").toBool();
        m.kindIndex = o.value("index").toInt(-1);
        m.displayWidth = o.value("displayWidth").toInt();
        m.displayHeight = o.value("displayHeight").toInt();
        m.rotation = o.value("rotation").toInt();
        m.pixelAspect = static_cast<float>(o.value("pixelAspect").toDouble());
        m.scan = static_cast<MediaStream::Scan>(IndexOf(kScans, o.value("scan"), 0));
        m.transfer = Text(o.value("transfer"));
        m.primaries = Text(o.value("primaries"));
        m.bitDepth = o.value("bitDepth").toInt();
        m.hdrFormat = Text(o.value("hdrFormat"));
        m.channels = o.value("channels").toInt();
        m.channelLayout = Text(o.value("channelLayout"));
        contents.streams.push_back(std::move(m));
    }
    contents.chapterCount = object.value("chapters").toInt();
    contents.attachmentCount = object.value("attachments").toInt();
    contents.fontCount = object.value("fonts").toInt();
    // QJsonArray::at gives an undefined value beyond the end, so a tag with a name but no value
    // reads as that name with empty text.
    for (const QJsonValue& tag : object.value("tags").toArray())
        contents.tags.emplace_back(Text(tag.toArray().at(0)), Text(tag.toArray().at(1)));
    return contents;
}

// Builds what ReadRequest and ReadOutcome take apart again. Enum values are stored as words and
// paths percent-encoded, so the file does not depend on the numbering of the enums.
QJsonObject JobObject(const QueuedJob& job)
{
    const MediaFile& s = job.source;
    // The batch's loudness is saved beside the preset, whose file has no place for it.
    profiles::Preset preset = job.preset;
    // The zero goes into the copy, so job.preset still has its own loudness when that is saved
    // under a separate key further down.
    preset.loudness = 0;
    // "size" and "modified" are written as text because a double holds whole numbers exactly only
    // up to 2^53: 9007199254740993 would come back as 9007199254740992.
    QJsonObject source{{"path", PathText(s.sourcePath)},
                       {"width", s.width},
                       {"height", s.height},
                       {"hasVideo", s.hasVideo},
                       {"hasAudio", s.hasAudio},
                       {"hasCoverArt", s.hasCoverArt},
                       {"duration", static_cast<double>(s.durationSeconds)},
                       {"frameRate", static_cast<double>(s.frameRate)},
                       {"sampleRate", s.audioSampleRate},
                       {"channels", s.audioChannels},
                       {"bitDepth", s.audioBitDepth},
                       {"fileBytes", static_cast<double>(s.fileBytes)},
                       {"fileTime", static_cast<double>(s.fileTime)},
                       {"size", QString::number(job.sourceSize)},
                       {"modified", QString::number(job.sourceModified)}};
    // An older reader passes over it and converts as it always did: no new version.
    if (const QJsonValue contents = ContentsObject(s.contents); !contents.isNull())
        source.insert("contents", contents);
    // The preset is stored whole beside its id, since the id alone would tie the job to whatever
    // the catalogue holds under that number at the next start. ReadRequest uses the id only when
    // both still agree.
    QJsonObject saved{
        {"state", QString::fromLatin1(kStates[static_cast<int>(job.state)])},
        {"presetId", job.preset.id},
        {"preset", QJsonDocument::fromJson(profiles::PresetFileText(preset)).object()},
        {"source", source},
        {"outputFolder", PathText(job.outputFolder)},
        {"naming", QJsonObject{{"template", PathText(job.naming.nameTemplate)},
                               {"besideSource", job.naming.besideSource},
                               {"date", QString::fromStdString(job.naming.date)},
                               {"counter", job.naming.counter},
                               {"addedRoot", PathText(s.addedRoot)}}},
        {"streams", QJsonObject{{"sound", QString::fromStdString(profiles::SoundChoiceText(job.streams))},
                                {"subtitles", QString::fromStdString(profiles::SubtitleChoiceText(job.streams))}}},
        {"output", PathText(job.outputPath)},
        {"reason", Text(job.reason)},
        {"done", job.doneSeconds},
    };
    // Zero means that no loudness was set, and then no key is written; ReadRequest reads the
    // missing key as 0 again.
    if (job.preset.loudness < 0)
        saved.insert("loudness", job.preset.loudness);
    // The key is written only for a trim that is set, because ReadTrim takes its absence to mean
    // the whole source.
    if (job.source.trim.IsSet())
        saved.insert("trim", QJsonObject{{"start", job.source.trim.start}, {"end", job.source.trim.end}});
    return saved;
}

// The part of the source to convert: the whole of it when the job has no "trim".
bool ReadTrim(const QJsonObject& object, TrimRange& trim, std::string& reason)
{
    // Leaves `trim` as the new job had it, so the caller must pass one that is still at its
    // defaults.
    if (!object.contains("trim"))
        return true;
    const QJsonObject range = object.value("trim").toObject();
    // A missing start reads as 0 and a missing end as -1; {"start": 12} gives 12 and -1. Whether
    // the pair is usable is left to TrimRefusal, whose empty answer means yes.
    trim.start = range.value("start").toDouble(0);
    trim.end = range.value("end").toDouble(-1);
    reason = TrimRefusal(trim, 0);
    if (reason.empty())
        return true;
    reason = CoreText(QT_TRANSLATE_NOOP("Core", "its range cannot be used: ")) + reason;
    return false;
}

// What to convert. False, with the reason, when the job cannot be taken up.
bool ReadRequest(const QJsonObject& object, JobRequest& job, std::string& reason)
{
    // The first thing that cannot be read ends the function and leaves `job` half filled. ReadJobs
    // keeps the job only on true, so the half-filled one is thrown away.
    const QJsonObject source = object.value("source").toObject();
    MediaFile& s = job.source;
    s.sourcePath = PathOf(source.value("path"));
    // The path is the one field of "source" whose absence refuses the job; the others fall back to
    // defaults.
    if (s.sourcePath.empty()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "it names no source"));
        return false;
    }
    // The embedded object is turned back into text so that it can go through ReadPresetText, the
    // same reader that takes the text of a preset file.
    const QByteArray presetText = QJsonDocument(object.value("preset").toObject()).toJson(QJsonDocument::Compact);
    // A built-in that is still the same is taken as it is; anything else from its text.
    const profiles::Preset* known = profiles::Catalogue::Instance().Find(object.value("presetId").toInt(-1));
    // Parsed documents are compared, not texts, so spacing does not matter. If the built-in has
    // changed since the job was saved, the two differ and the job keeps the settings it was saved
    // with.
    if (known && QJsonDocument::fromJson(profiles::PresetFileText(*known)) == QJsonDocument::fromJson(presetText)) {
        job.preset = *known;
    } else {
        const profiles::PresetFileOutcome read = profiles::ReadPresetText(presetText, job.preset);
        if (!read.ok) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "its preset cannot be read: ")) + read.reason;
            return false;
        }
    }
    // Has to come after the preset is settled, because both branches above overwrite job.preset as
    // a whole. A value outside the limits is passed over without refusing the job.
    if (const double loudness = object.value("loudness").toDouble(0);
        loudness >= app::kQuietestLoudness && loudness <= app::kLoudestLoudness)
        job.preset.loudness = loudness;
    s.width = source.value("width").toInt();
    s.height = source.value("height").toInt();
    s.hasVideo = source.value("hasVideo").toBool();
    s.hasAudio = source.value("hasAudio").toBool();
    s.hasCoverArt = source.value("hasCoverArt").toBool();
    s.durationSeconds = static_cast<float>(source.value("duration").toDouble());
    s.frameRate = static_cast<float>(source.value("frameRate").toDouble());
    s.audioSampleRate = source.value("sampleRate").toInt();
    s.audioChannels = source.value("channels").toInt();
    s.audioBitDepth = source.value("bitDepth").toInt();
    // A missing size or time reads as -1, so that it stays distinct from a real 0.
    s.fileBytes = static_cast<int64_t>(source.value("fileBytes").toDouble(-1));
    s.fileTime = static_cast<int64_t>(source.value("fileTime").toDouble(-1));
    s.contents = ReadContents(source.value("contents").toObject());
    // Stored as text by JobObject; text that is missing or no number gives 0.
    job.sourceSize = source.value("size").toString().toLongLong();
    job.sourceModified = source.value("modified").toString().toLongLong();
    job.outputFolder = PathOf(object.value("outputFolder"));
    const QJsonObject naming = object.value("naming").toObject();
    job.naming.nameTemplate = PathOf(naming.value("template"));
    job.naming.besideSource = naming.value("besideSource").toBool();
    job.naming.date = naming.value("date").toString().toStdString();
    job.naming.counter = naming.value("counter").toInt(1);
    s.addedRoot = PathOf(naming.value("addedRoot"));
    // A job saved without a choice keeps every track, as jobs did before there was one.
    const QJsonObject streams = object.value("streams").toObject();
    // The defaults stand in only when the key is missing or not a string. Text that is there but
    // not understood refuses the job, so that it does not convert with other tracks than were
    // chosen.
    if (!profiles::ReadSoundChoice(Text(streams.value("sound").toString("all")), job.streams) ||
        !profiles::ReadSubtitleChoice(Text(streams.value("subtitles").toString("keep")), job.streams)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "its choice of tracks cannot be read"));
        return false;
    }
    return ReadTrim(object, s.trim, reason);
}

// How it went, as far as it is saved.
bool ReadOutcome(const QJsonObject& object, JobOutcome& job, std::string& reason)
{
    // The fallback of -1 makes an unknown state a refusal, as no state could be assumed in its
    // place. "converting" gives 1: a job that was cut off in the middle comes back in that state.
    const int state = IndexOf(kStates, object.value("state"), -1);
    if (state < 0) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "its state is not known"));
        return false;
    }
    job.state = static_cast<QueuedJob::State>(state);
    job.outputPath = PathOf(object.value("output"));
    job.reason = Text(object.value("reason"));
    // -1 marks progress that was not saved, as opposed to 0 seconds done.
    job.doneSeconds = object.value("done").toDouble(-1);
    return true;
}

}  // namespace

size_t SavedQueue::Unfinished() const
{
    size_t count = 0;
    for (const QueuedJob& job : jobs)
        count += !job.Ended();
    return count;
}

namespace {

// The queue file a program with these two variables uses (null: unset).
std::string QueueFileFor(const char* state, const char* home)
{
    std::string folder;
    // The XDG rules have relative paths ignored, so a value such as "state" counts as unset, like
    // an empty one. With HOME set to /home/u the folder is then /home/u/.local/state.
    if (state && state[0] == '/')
        folder = state;
    else
        folder = std::string(home && *home ? home : QDir::homePath().toStdString()) + "/.local/state";
    return folder + "/" + app::kDataFolderName + "/queue.json";
}

}  // namespace

std::string QueueFilePath()
{
    // The environment is read here and not in QueueFileFor, so that OtherClipforgeHere can put the
    // same question for the variables of another process.
    return QueueFileFor(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

// Builds the text in memory without touching the disk; Save hands it to WriteQueueFile.
QByteArray QueueText(const std::vector<QueuedJob>& jobs, bool paused)
{
    QJsonArray list;
    for (const QueuedJob& job : jobs)
        list.append(JobObject(job));
    // "jobCount" repeats the length of the list so that ReadQueueFile can notice missing jobs in a
    // file that still parses. "format" and "version" are what ReadRoot checks before a job is
    // looked at.
    const QJsonObject root{{"format", QString::fromLatin1(kQueueFileFormat)},
                           {"version", kQueueFileVersion},
                           {"paused", paused},
                           {"jobCount", static_cast<int>(jobs.size())},
                           {"jobs", list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// The root object of the file at `path`, of the version this program writes.
QueueRead ReadRoot(const std::string& path, QJsonObject& root, std::string& reason)
{
    QFile file(QString::fromLocal8Bit(path.c_str()));
    // No file is the normal case of no saved batch, not an error, so `reason` is left alone.
    if (!file.exists())
        return QueueRead::None;
    // The size is checked before readAll, so an oversized file is not brought into memory. The
    // limit is 64 << 20, or 67108864 bytes, and a file of exactly that size is still read.
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() > kMaxQueueFileBytes) {
        reason = CoreText(QFileInfo(file).isFile() ? QT_TRANSLATE_NOOP("Core", "%1 is larger than a saved batch can be")
                                                    : QT_TRANSLATE_NOOP("Core", "%1 is not a file"),
                          {path});
        return QueueRead::Unusable;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 cannot be read: %2"), {path, file.errorString().toStdString()});
        return QueueRead::Unusable;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // From here on the file was readable but its text is not: that is Broken, while the failures
    // to open it above are Unusable.
    if (error.error != QJsonParseError::NoError) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 is cut short or damaged (%2 at byte %3)"),
                          {path, error.errorString().toStdString(), std::to_string(error.offset)});
        return QueueRead::Broken;
    }
    if (!document.isObject()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 holds no saved batch (its text is not a JSON object)"), {path});
        return QueueRead::Broken;
    }
    root = document.object();
    // Valid JSON with another format mark may belong to something else, so it counts as Unusable,
    // which tells the caller to keep it.
    if (root.value("format").toString() != QLatin1String(kQueueFileFormat)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 is not a saved batch of Clipforge"), {path});
        return QueueRead::Unusable;
    }
    // Works on `root` in place, so that ReadJobs has to know only the newest layout.
    if (UpgradeQueueObject(root, kQueueFileSteps.data(), kQueueFileSteps.size(), reason) != QueueRead::Loaded) {
        // The reasons from UpgradeQueueObject begin with "is a saved batch", so the path in front
        // completes the sentence.
        reason = path + " " + reason;
        return QueueRead::Unusable;
    }
    return QueueRead::Loaded;
}

// The jobs, one by one: one that cannot be read is left out with its reason.
void ReadJobs(const QJsonArray& list, SavedQueue& read)
{
    for (const QJsonValue& value : list) {
        const QJsonObject object = value.toObject();
        QueuedJob job;
        DroppedJob dropped;
        // Each earlier entry went into one of the two lists, so their sizes add up to the entries
        // already seen: with three read and one dropped, this one is number 5.
        dropped.place = static_cast<int>(read.jobs.size() + read.dropped.size()) + 1;
        // Read ahead of everything else, so that a job refused for its preset or state can still
        // be named by its source.
        dropped.source = PathOf(object.value("source").toObject().value("path"));
        // Both functions fill parts of the same job. ReadOutcome runs only when ReadRequest
        // succeeded, so the reason is that of the first failure.
        if (ReadRequest(object, job, dropped.reason) && ReadOutcome(object, job, dropped.reason))
            read.jobs.push_back(std::move(job));
        else
            read.dropped.push_back(std::move(dropped));
    }
}

}  // namespace

QueueRead ReadQueueFile(const std::string& path, SavedQueue& saved, std::string& reason)
{
    // Cleared first, so that after any result but Loaded the caller holds an empty batch and not
    // an earlier one.
    saved = SavedQueue();
    QJsonObject root;
    const QueueRead found = ReadRoot(path, root, reason);
    if (found != QueueRead::Loaded)
        return found;
    const QJsonArray list = root.value("jobs").toArray();
    // A missing count reads as -1, which no list size equals, so it is Broken as well. A count of
    // 5 with three entries in the list ends here too.
    if (root.value("jobCount").toInt(-1) != list.size()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1 is incomplete: it lists %2 of its %3 files"),
                          {path, std::to_string(list.size()), std::to_string(root.value("jobCount").toInt(-1))});
        return QueueRead::Broken;
    }
    // Filled apart from `saved` and moved over at the end, so that a batch found Broken below
    // hands out nothing.
    SavedQueue read;
    read.paused = root.value("paused").toBool();
    ReadJobs(list, read);
    // The second condition lets a batch saved with no jobs through: it has nothing dropped and is
    // Loaded, though empty.
    if (read.jobs.empty() && !read.dropped.empty()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "%1: not one of its files can be read: %2"), {path, DroppedText(read.dropped)});
        return QueueRead::Broken;
    }
    saved = std::move(read);
    return QueueRead::Loaded;
}

bool QueueStepWholeFiles(QJsonObject&, std::string&)
{
    return true;
}

QueueRead UpgradeQueueObject(QJsonObject& root, const QueueFileStep* steps, size_t count, std::string& reason)
{
    // Each step raises the version by one, starting from 1: no steps give 1, two steps give 3.
    const int newest = 1 + static_cast<int>(count);
    const QJsonValue given = root.value("version");
    // Only a whole number counts as a version. For 1.5 toInt gives 0, which differs from 1.5, and
    // the text "1" is not a number at all; both become 0, reported as an unknown version.
    const int version = given.isDouble() && given.toDouble() == given.toInt() ? given.toInt() : 0;
    if (version < 1 || version > newest) {
        reason = version > 0 ? CoreText(QT_TRANSLATE_NOOP("Core", "is a saved batch of version %1, which this Clipforge (version %2) cannot take"),
                                        {std::to_string(version), std::to_string(newest)})
                             : CoreText(QT_TRANSLATE_NOOP("Core", "is a saved batch of an unknown version, which this Clipforge (version %1) "
                                                          "cannot take"),
                                        {std::to_string(newest)});
        return QueueRead::Unusable;
    }
    // The step that leads away from version N stands at index N - 1. A version 1 file with two
    // steps runs steps[0], then steps[1]; a file that is already the newest runs none.
    for (int from = version; from < newest; ++from) {
        std::string why;
        if (!steps[from - 1](root, why)) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "is a saved batch of version %1 that cannot be read as version %2: %3"),
                              {std::to_string(version), std::to_string(from + 1), why});
            return QueueRead::Unusable;
        }
        // Set after each step and not once at the end, so that the next step gets a root whose
        // version fits its layout.
        root["version"] = from + 1;
    }
    return QueueRead::Loaded;
}

// Joins the jobs with semicolons, untranslated for example "file 2 (/a/b.mkv): its state is not
// known; file 5: it names no source". The path is left out when it could not be read.
std::string DroppedText(const std::vector<DroppedJob>& dropped)
{
    std::string text;
    for (const DroppedJob& job : dropped) {
        if (!text.empty())
            text += "; ";
        text += job.source.empty() ? CoreText(QT_TRANSLATE_NOOP("Core", "file %1: %2"), {std::to_string(job.place), job.reason})
                                   : CoreText(QT_TRANSLATE_NOOP("Core", "file %1 (%2): %3"), {std::to_string(job.place), job.source, job.reason});
    }
    return text;
}

std::string KeepAside(const std::string& path)
{
    // The lambda below only turns a number into a name; finding the first free one and moving the
    // file is left to app::MoveAside.
    const std::string base = path + ".unused";
    return app::MoveAside(path, [&](int n) { return n == 0 ? base : base + "(" + std::to_string(n) + ")"; });
}

bool WriteQueueFile(const std::string& path, const QByteArray& text, std::string& error)
{
    const QString name = QString::fromLocal8Bit(path.c_str());
    // The folder has to exist before the QSaveFile is opened, because its temporary file is made
    // beside the target. mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(name).absolutePath())) {
        error = CoreText(QT_TRANSLATE_NOOP("Core", "cannot make the folder of %1"), {path});
        return false;
    }
    QSaveFile file(name);
    // The order matters: commit, which puts the new file in place of the old, is reached only when
    // the full text was written. After a failure the temporary file is dropped and the previous
    // batch stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error = CoreText(QT_TRANSLATE_NOOP("Core", "%1 cannot be written: %2"), {path, file.errorString().toStdString()});
        return false;
    }
    return true;
}

// Only remembers the path; the disk is first touched by Lock.
QueueStore::QueueStore(std::string path) : path(std::move(path))
{
    // Single shot, so that one start brings at most one save; SaveProgress starts it again when
    // there is new progress.
    progressTimer.setSingleShot(true);
    connect(&progressTimer, &QTimer::timeout, this, &QueueStore::Save);
}

// Does not save and does not remove the file, so an unfinished batch stays for the next start. The
// signals are cut before the members go, and the QLockFile gives up the lock as it is destroyed.
QueueStore::~QueueStore()
{
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
}

bool QueueStore::Lock()
{
    // A second call must not go on: replacing the QLockFile below would release the lock already
    // held.
    if (IsLocked())
        return true;
    // The lock file lies in the same folder as the batch, which may not exist yet at a first
    // start.
    QDir().mkpath(QFileInfo(QString::fromLocal8Bit(path.c_str())).absolutePath());
    lock = std::make_unique<QLockFile>(QString::fromLocal8Bit((path + ".lock").c_str()));
    // A lock whose process is gone is stale at once (QLockFile checks the process).
    lock->setStaleLockTime(0);
    // Does not wait. After a failure the lock object is kept on purpose: HolderElsewhere and
    // TakeOver ask it who holds the batch.
    return lock->tryLock(0);
}

std::string QueueStore::HolderElsewhere() const
{
    qint64 pid = 0;
    QString host, program;
    // Empty has several meanings: Lock was not tried, it succeeded, it failed for another cause
    // than a holder, or the holder is unknown or on this machine. An empty answer therefore does
    // not mean that the batch is free.
    if (!lock || lock->isLocked() || lock->error() != QLockFile::LockFailedError ||
        !lock->getLockInfo(&pid, &host, &program) || host.isEmpty() || host == QSysInfo::machineHostName())
        return {};
    return "Clipforge on " + host.toStdString() + " (process " + std::to_string(pid) + ")";
}

namespace {

// Another copy of the window or of the CLI on this machine that uses the same saved batch:
// a process, not this one, whose program file is clipforge or clipforge-cli and whose
// environment names the same queue file.
bool OtherClipforgeHere(const std::string& queuePath)
{
    QDir proc(QStringLiteral("/proc"));
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Processes appear in /proc as folders with a decimal name; the conversion is done just
        // for its success flag, which sorts out entries such as "sys". Our own number is skipped,
        // or the program would find itself.
        bool number = false;
        entry.toLongLong(&number);
        if (!number || entry == self)
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        const QString program = QFileInfo(QFile::symLinkTarget(folder + "/exe")).fileName();
        if (program != QLatin1String("clipforge") && program != QLatin1String("clipforge-cli"))
            continue;
        QFile environment(folder + "/environ");
        if (!environment.open(QIODevice::ReadOnly))
            return true;  // cannot tell: counted as one that may hold it
        // The flags tell an unset variable from one that is set, so that the first can be passed
        // on as null, as QueueFileFor expects.
        QByteArray state, home;
        bool hasState = false, hasHome = false;
        // The entries of environ are NAME=value, each ended by a zero byte. The equals sign
        // belongs to the prefix so that longer names do not match; 15 and 5 are the lengths of the
        // two prefixes.
        for (const QByteArray& variable : environment.readAll().split('\0')) {
            if (variable.startsWith("XDG_STATE_HOME=")) {
                state = variable.mid(15);
                hasState = true;
            } else if (variable.startsWith("HOME=")) {
                home = variable.mid(5);
                hasHome = true;
            }
        }
        // Applies this program's own path rule to the other's variables. A copy with another HOME,
        // and so another queue file, does not stand in the way.
        if (QueueFileFor(hasState ? state.constData() : nullptr, hasHome ? home.constData() : nullptr) == queuePath)
            return true;
    }
    return false;
}

}  // namespace

bool QueueStore::TakeOver(std::string& reason)
{
    // Also guards the calls further down: a holder is named only after a failed Lock, so `lock` is
    // not null past this point.
    if (HolderElsewhere().empty()) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the saved batch is not held by another machine"));
        return false;
    }
    if (OtherClipforgeHere(path)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "another Clipforge runs on this machine and may be the one that holds it; "
                                                    "close it first"));
        return false;
    }
    // Removing the file does not yet hold the batch. Another program may take the lock in between,
    // so tryLock has the last word.
    if (!lock->removeStaleLockFile() || !lock->tryLock(0)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the lock %1.lock cannot be taken over"), {path});
        return false;
    }
    return true;
}

void QueueStore::Follow(JobQueue& followed)
{
    // The old connections go first; otherwise following a second queue, or the same one twice,
    // would save on signals of both or twice per signal.
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
    connections.clear();
    queue = &followed;
    connections.push_back(connect(queue, &JobQueue::changed, this, &QueueStore::Save));
    connections.push_back(connect(queue, &JobQueue::jobProgress, this, &QueueStore::SaveProgress));
    // The store does not own the queue. Once the queue is destroyed the pointer is null, and a
    // save still waiting on the timer does nothing.
    connections.push_back(connect(queue, &QObject::destroyed, this, [this] { queue = nullptr; }));
    // Writes the file before the first change, so that a crash right after the start finds the
    // batch on disk. Without the lock nothing is written.
    Save();
}

void QueueStore::SaveProgress()
{
    // A save is already due, and it reads the queue when it fires, so it will include this
    // progress too.
    if (progressTimer.isActive())
        return;
    // Waits out the rest of the interval: 100 ms after the last save the timer runs 150 ms, after
    // 400 ms it runs 0 and fires at the next turn of the event loop. Before a first save the full
    // interval counts as passed.
    const qint64 since = sinceSave.isValid() ? sinceSave.elapsed() : kProgressMs;
    progressTimer.start(static_cast<int>(std::max<qint64>(0, kProgressMs - since)));
}

void QueueStore::Save()
{
    if (!queue || !IsLocked())
        return;
    // This save covers any progress that was waiting. The clock restarts before the write, so the
    // interval also holds after a failed one.
    progressTimer.stop();
    sinceSave.start();
    std::string error;
    // A failure does not stop the queue; it is kept for LastError, and the next change tries
    // again.
    if (!WriteQueueFile(path, QueueText(queue->Jobs(), queue->IsPaused()), error))
        lastError = error;
}

void QueueStore::Forget()
{
    // Signals, pointer and timer are dealt with before the file is removed, since a late change or
    // timeout would otherwise write the finished batch anew.
    for (const QMetaObject::Connection& connection : connections)
        disconnect(connection);
    connections.clear();
    queue = nullptr;
    progressTimer.stop();
    Remove();
}

// Leaves connections and timer alone: while a queue is still followed, its next change writes the
// file again, so a batch that has been run is ended with Forget.
void QueueStore::Remove()
{
    QFile::remove(QString::fromLocal8Bit(path.c_str()));
}

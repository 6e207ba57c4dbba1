#include "profiles/PresetFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profiles/PresetOptions.h"
#include "sources/MediaFile.h"

namespace profiles {
namespace {

const char* RuleName(FrameRule rule)
{
    switch (rule) {
    case FrameRule::None: return "none";
    case FrameRule::Scaled: return "scaled";
    case FrameRule::Fixed: return "fixed";
    case FrameRule::DiscAspect: return "disc";
    case FrameRule::AtMost1080: return "at-most-1080";
    }
    return "none";
}

const char* RuleName(SizeRule rule)
{
    switch (rule) {
    case SizeRule::Bitrates: return "bitrates";
    case SizeRule::Quality: return "quality";
    case SizeRule::Lossless: return "lossless";
    case SizeRule::FitSize: return "fit-size";
    }
    return "bitrates";
}

std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

// A number of the estimate: absent is 0; anything but a number in range is refused.
bool ReadNumber(const QJsonObject& object, const char* key, double maximum, double& value, std::string& reason)
{
    value = 0;
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    value = v.toDouble(-1);
    if (!v.isDouble() || !(value >= 0 && value <= maximum)) {
        reason = std::string("\"") + key + "\" must be a number from 0 to " + QByteArray::number(maximum).toStdString();
        return false;
    }
    return true;
}

bool ReadWord(const QJsonObject& object, const char* key, std::string& value, std::string& reason)
{
    value.clear();
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined())
        return true;
    value = Text(v);
    const bool word = v.isString() && value.size() <= 64 &&
                      value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.:+/-") ==
                          std::string::npos;
    if (!word)
        reason = std::string("\"") + key + "\" must be a short word";
    return word;
}

bool StartsWith(const std::vector<std::string>& all, const std::vector<std::string>& head)
{
    return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
}

bool ReadFrame(const QJsonValue& value, Preset& preset, std::string& reason)
{
    if (value.isUndefined())
        return true;
    const QJsonObject frame = value.toObject();
    const std::string rule = Text(frame.value(QLatin1String("rule")));
    for (FrameRule r : {FrameRule::None, FrameRule::Scaled, FrameRule::Fixed, FrameRule::DiscAspect,
                        FrameRule::AtMost1080})
        if (rule == RuleName(r)) {
            preset.frame = r;
            double width = 0, height = 0;
            if (!ReadNumber(frame, "width", 16384, width, reason) || !ReadNumber(frame, "height", 16384, height, reason))
                return false;
            preset.width = static_cast<uint32_t>(width);
            preset.height = static_cast<uint32_t>(height);
            if (preset.width != width || preset.height != height) {
                reason = "the frame's width and height must be whole numbers";
                return false;
            }
            return true;
        }
    reason = "\"frame\" must be an object whose \"rule\" is none, scaled, fixed, disc or at-most-1080";
    return false;
}

bool ReadEstimate(const QJsonValue& value, Preset& preset, std::string& reason)
{
    if (value.isUndefined())
        return true;
    if (!value.isObject()) {
        reason = "\"estimate\" must be an object";
        return false;
    }
    const QJsonObject estimate = value.toObject();
    const std::string rule = Text(estimate.value(QLatin1String("rule")));
    bool known = false;
    for (SizeRule r : {SizeRule::Bitrates, SizeRule::Quality, SizeRule::Lossless, SizeRule::FitSize})
        if (rule == RuleName(r)) {
            preset.size = r;
            known = true;
        }
    if (!known) {
        reason = "the estimate's \"rule\" must be bitrates, quality, lossless or fit-size";
        return false;
    }
    double videoBitrate, audioBitrate, frameRate, sampleRate, channels, bitsPerPixel, fitBytes;
    if (!ReadNumber(estimate, "videoBitrate", 1e10, videoBitrate, reason) ||
        !ReadNumber(estimate, "audioBitrate", 1e10, audioBitrate, reason) ||
        !ReadNumber(estimate, "frameRate", 1000, frameRate, reason) ||
        !ReadNumber(estimate, "sampleRate", 1e6, sampleRate, reason) ||
        !ReadNumber(estimate, "channels", 64, channels, reason) ||
        !ReadNumber(estimate, "bitsPerPixel", 100, bitsPerPixel, reason) ||
        !ReadNumber(estimate, "fitBytes", 1e15, fitBytes, reason) ||
        !ReadWord(estimate, "format", preset.format, reason) ||
        !ReadWord(estimate, "videoCodec", preset.videoCodec, reason) ||
        !ReadWord(estimate, "audioCodec", preset.audioCodec, reason) ||
        !ReadWord(estimate, "target", preset.target, reason))
        return false;
    preset.videoBitrate = static_cast<float>(videoBitrate);
    preset.audioBitrate = static_cast<float>(audioBitrate);
    preset.frameRate = static_cast<float>(frameRate);
    preset.sampleRate = static_cast<uint32_t>(sampleRate);
    preset.channels = static_cast<int32_t>(channels);
    preset.bitsPerPixel = bitsPerPixel;
    preset.fitBytes = static_cast<int64_t>(fitBytes);
    return true;
}

// Codecs and bitrates for the estimate, from the options, when the file gives none.
void EstimateFromOptions(const std::vector<PresetOption>& options, Preset& preset)
{
    auto rate = [](const std::string& text) {
        double value = std::atof(text.c_str());
        const char unit = text.empty() ? 0 : text.back();
        value *= unit == 'k' || unit == 'K' ? 1e3 : unit == 'M' ? 1e6 : 1;
        return static_cast<float>(value);
    };
    for (const PresetOption& o : options) {
        if (o.name == "-c:v" || o.name == "-vcodec" || o.name == "-codec:v")
            preset.videoCodec = o.value;
        else if (o.name == "-c:a" || o.name == "-acodec" || o.name == "-codec:a")
            preset.audioCodec = o.value;
        else if (o.name == "-b:v" || o.name == "-vb")
            preset.videoBitrate = rate(o.value);
        else if (o.name == "-b:a" || o.name == "-ab")
            preset.audioBitrate = rate(o.value);
        else if (o.name == "-f")
            preset.format = o.value;
    }
    preset.size = SizeRule::Bitrates;
}

bool FromObject(const QJsonObject& file, Preset& preset, PresetFileOutcome& outcome)
{
    std::string& reason = outcome.reason;
    if (file.value(QLatin1String("format")).toString() != QLatin1String(kPresetFileFormat)) {
        reason = std::string("not a preset file (\"format\" is not \"") + kPresetFileFormat + "\")";
        return false;
    }
    const QJsonValue version = file.value(QLatin1String("version"));
    const double number = version.toDouble(0);
    if (!version.isDouble() || number < 1 || number != std::floor(number)) {
        reason = "\"version\" must be a whole number";
        return false;
    }
    if (number > kPresetFileVersion) {
        outcome.newer = true;
        reason = "made by a newer version of the program (preset file version " + QByteArray::number(number).toStdString() +
                 "); left as it is";
        return false;
    }

    const QJsonValue name = file.value(QLatin1String("name"));
    preset.name = Text(name);
    if (!name.isString() || !IsSanePresetName(preset.name, reason)) {
        if (!name.isString())
            reason = "\"name\" must be text";
        return false;
    }
    preset.extension = Text(file.value(QLatin1String("extension")));
    if (!IsSaneExtension(preset.extension)) {
        reason = "\"extension\" must be a dot and 1 to 8 letters or digits";
        return false;
    }

    const QJsonValue optionsValue = file.value(QLatin1String("options"));
    if (!optionsValue.isArray()) {
        reason = "\"options\" must be a list of arguments";
        return false;
    }
    const QJsonArray array = optionsValue.toArray();
    if (static_cast<size_t>(array.size()) > kMaxPresetOptions) {
        reason = "more than " + std::to_string(kMaxPresetOptions) + " options";
        return false;
    }
    std::vector<std::string> arguments;
    for (const QJsonValue& a : array) {
        if (!a.isString()) {
            reason = "every element of \"options\" must be text";
            return false;
        }
        arguments.push_back(Text(a));
    }
    std::vector<PresetOption> options;
    if (!ParsePresetOptions(arguments, options, reason) || !WritesOneFile(preset.extension, options, reason))
        return false;

    if (!ReadFrame(file.value(QLatin1String("frame")), preset, reason))
        return false;
    const QJsonValue estimate = file.value(QLatin1String("estimate"));
    if (estimate.isUndefined())
        EstimateFromOptions(options, preset);
    else if (!ReadEstimate(estimate, preset, reason))
        return false;
    const QJsonValue needsPicture = file.value(QLatin1String("videoNeedsPicture"));
    if (!needsPicture.isUndefined() && !needsPicture.isBool()) {
        reason = "\"videoNeedsPicture\" must be true or false";
        return false;
    }
    const bool dropVideo = needsPicture.toBool(true);

    // The frame rule writes its own frame options: take them back out.
    size_t first = 0, end = options.size();
    if (!options.empty() && options[0].name == "-vn") {
        preset.soundOnly = true;
        first = 1;
    } else if ((preset.frame == FrameRule::Scaled || preset.frame == FrameRule::Fixed) && preset.width != 0 &&
               preset.height != 0) {
        const std::string size = std::to_string(preset.width) + "x" + std::to_string(preset.height);
        if (!StartsWith(arguments, {"-s", size, "-aspect", "4:3"})) {
            reason = "a preset with the frame rule \"" + std::string(RuleName(preset.frame)) +
                     "\" must start with -s " + size + " -aspect 4:3";
            return false;
        }
        first = 2;
    }
    if (preset.frame == FrameRule::DiscAspect) {
        if (end < first + 1 || options[end - 1].name != "-aspect" || options[end - 1].value != "4:3") {
            reason = "a preset with the frame rule \"disc\" must end with -aspect 4:3";
            return false;
        }
        --end;
    }
    for (size_t i = first; i < end; ++i) {
        const PresetOption& o = options[i];
        std::vector<std::string>* to = &preset.arguments;
        if (dropVideo && !preset.soundOnly)
            to = o.kind == OptionKind::Video ? &preset.videoArguments
                 : o.kind == OptionKind::Rate ? &preset.rateArguments
                                              : &preset.arguments;
        to->push_back(o.name);
        if (o.hasValue)
            to->push_back(o.value);
    }
    preset.videoNeedsPicture = dropVideo && !preset.soundOnly &&
                               !(preset.videoArguments.empty() && preset.rateArguments.empty());
    return true;
}

}  // namespace

MediaFile PresetReferenceSource()
{
    MediaFile source;
    source.hasVideo = true;
    source.hasAudio = true;
    source.width = 640;
    source.height = 480;
    return source;
}

bool IsSanePresetName(const std::string& name, std::string& reason)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ') {
        reason = "the name must not be empty nor begin or end with a blank";
        return false;
    }
    if (name.size() > kMaxPresetNameBytes) {
        reason = "the name is longer than " + std::to_string(kMaxPresetNameBytes) + " bytes";
        return false;
    }
    const QString text = QString::fromUtf8(name);
    if (text.toUtf8().toStdString() != name) {
        reason = "the name is not UTF-8 text";
        return false;
    }
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
            reason = "the name holds a control character";
            return false;
        }
    return true;
}

bool IsSaneExtension(const std::string& extension)
{
    return extension.size() >= 2 && extension.size() <= 9 && extension[0] == '.' &&
           extension.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 1) ==
               std::string::npos;
}

PresetFileOutcome ReadPresetText(const QByteArray& text, Preset& preset)
{
    PresetFileOutcome outcome;
    preset = Preset{};
    if (text.size() > kMaxPresetFileBytes) {
        outcome.reason = "larger than a preset file can be";
        return outcome;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (document.isNull()) {
        outcome.reason = "not JSON: " + error.errorString().toStdString() + " at byte " + std::to_string(error.offset);
        return outcome;
    }
    if (!document.isObject()) {
        outcome.reason = "not a preset file (no JSON object)";
        return outcome;
    }
    outcome.ok = FromObject(document.object(), preset, outcome);
    if (!outcome.ok)
        preset = Preset{};
    return outcome;
}

PresetFileOutcome ReadPresetFile(const std::string& path, Preset& preset)
{
    PresetFileOutcome outcome;
    // Opened without waiting, so that a FIFO or a device cannot hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        outcome.reason = std::string("cannot be read (") + std::strerror(errno) + ")";
        return outcome;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        outcome.reason = "not a regular file";
        return outcome;
    }
    if (info.st_size > kMaxPresetFileBytes) {
        ::close(fd);
        outcome.reason = "larger than a preset file can be";
        return outcome;
    }
    QByteArray text;
    char buffer[65536];
    ssize_t got = 0;
    while (text.size() <= kMaxPresetFileBytes && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            outcome.reason = std::string("cannot be read (") + std::strerror(errno) + ")";
            ::close(fd);
            return outcome;
        }
        text.append(buffer, got);
    }
    ::close(fd);
    return ReadPresetText(text, preset);
}

QByteArray PresetFileText(const Preset& preset)
{
    QJsonObject file;
    file.insert(QLatin1String("format"), QLatin1String(kPresetFileFormat));
    file.insert(QLatin1String("version"), kPresetFileVersion);
    file.insert(QLatin1String("name"), QString::fromStdString(preset.name));
    file.insert(QLatin1String("extension"), QString::fromStdString(preset.extension));
    QJsonArray options;
    for (const std::string& a : preset.Arguments(PresetReferenceSource()))
        options.append(QString::fromStdString(a));
    file.insert(QLatin1String("options"), options);
    file.insert(QLatin1String("videoNeedsPicture"), preset.videoNeedsPicture);
    if (preset.frame != FrameRule::None) {
        QJsonObject frame;
        frame.insert(QLatin1String("rule"), QLatin1String(RuleName(preset.frame)));
        if (preset.width != 0 || preset.height != 0) {
            frame.insert(QLatin1String("width"), static_cast<double>(preset.width));
            frame.insert(QLatin1String("height"), static_cast<double>(preset.height));
        }
        file.insert(QLatin1String("frame"), frame);
    }
    QJsonObject estimate;
    estimate.insert(QLatin1String("rule"), QLatin1String(RuleName(preset.size)));
    auto number = [&](const char* key, double value) {
        if (value != 0)
            estimate.insert(QLatin1String(key), value);
    };
    auto word = [&](const char* key, const std::string& value) {
        if (!value.empty())
            estimate.insert(QLatin1String(key), QString::fromStdString(value));
    };
    number("videoBitrate", preset.videoBitrate);
    number("audioBitrate", preset.audioBitrate);
    number("frameRate", preset.frameRate);
    number("sampleRate", preset.sampleRate);
    number("channels", preset.channels);
    number("bitsPerPixel", preset.bitsPerPixel);
    number("fitBytes", static_cast<double>(preset.fitBytes));
    word("format", preset.format);
    word("videoCodec", preset.videoCodec);
    word("audioCodec", preset.audioCodec);
    word("target", preset.target);
    file.insert(QLatin1String("estimate"), estimate);
    return QJsonDocument(file).toJson(QJsonDocument::Indented);
}

bool WritePresetFile(const Preset& preset, const std::string& path, WriteMode mode, std::string& reason)
{
    const QByteArray text = PresetFileText(preset);
    const QString target = QString::fromLocal8Bit(path);
    if (mode == WriteMode::Replace) {
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            reason = file.errorString().toStdString();
            return false;
        }
        return true;
    }
    // Written whole beside it, then linked to its name: the link fails if the name is taken.
    QTemporaryFile temporary(QFileInfo(target).absolutePath() + QLatin1String("/.clipforge-preset-XXXXXX"));
    if (!temporary.open() || temporary.write(text) != text.size() || !temporary.flush() ||
        ::fsync(temporary.handle()) != 0) {
        reason = temporary.errorString().toStdString();
        return false;
    }
    if (::link(QFile::encodeName(temporary.fileName()).constData(), path.c_str()) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST) {
        reason = "a file of that name exists; it was left as it is";
        return false;
    }
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) {
        reason = std::strerror(error);
        return false;
    }
    // A file system without links (FAT): create the name exclusively and write it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errno == EEXIST ? "a file of that name exists; it was left as it is" : std::strerror(errno);
        return false;
    }
    const bool written = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        reason = "could not be written whole";
    }
    return written;
}

}  // namespace profiles

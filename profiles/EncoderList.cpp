/*
 * Finds ffmpeg, asks it for its encoders and turns the text into a list that callers can check
 * codecs against. LoadEncoders first tries the cache, whose opening line must equal the stamp of
 * the present ffmpeg file, and starts the program only when that fails. The cache repeats the
 * shape of ffmpeg's own lines, so ParseEncoders reads both. A failure leaves the set unknown with
 * a reason in `problem`, and is not cached.
 */
#include "profiles/EncoderList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdlib>
#include <sstream>

#include "profiles/UserPresets.h"

namespace profiles {
namespace {

constexpr const char* kCacheFileName = "encoders.txt";
constexpr int kAskMilliseconds = 15000;

// What identifies one ffmpeg file: a new build or a moved one is asked again.
std::string Stamp(const std::string& ffmpeg)
{
    const QFileInfo info(QString::fromLocal8Bit(ffmpeg));
    return ffmpeg + "\t" + std::to_string(info.size()) + "\t" +
           std::to_string(info.lastModified().toMSecsSinceEpoch());
}

// Fills `set` only when the first line equals `stamp` in full. A matching cache without a readable
// encoder line also returns false, so ffmpeg is asked again.
bool ReadCache(const std::string& path, const std::string& stamp, EncoderSet& set)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    const int firstEnd = text.indexOf('\n');
    if (firstEnd < 0 || text.left(firstEnd).toStdString() != stamp)
        return false;
    set.encoders = ParseEncoders(text.mid(firstEnd + 1).toStdString());
    set.known = !set.encoders.empty();
    return set.known;
}

}  // namespace

std::vector<std::string> EncoderSet::Names(char type) const
{
    std::vector<std::string> names;
    for (const Encoder& e : encoders)
        if (e.type == type)
            names.push_back(e.name);
    return names;
}

bool EncoderSet::Has(char type, const std::string& name) const
{
    // Names() gives an empty list for the same unknown set, so an empty result there does not mean
    // that Has() refuses a name.
    if (!known)
        return true;
    for (const Encoder& e : encoders)
        if (e.type == type && e.name == name)
            return true;
    return false;
}

std::vector<Encoder> ParseEncoders(const std::string& text)
{
    std::vector<Encoder> encoders;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The legend's lines ("V..... = Video", ".F.... = ...") fall out below.
        std::istringstream words(line);
        std::string flags, name;
        // The length test comes before flags[0] is read. A heading or a rule of dashes has a
        // single word, so reading `name` fails and the line is skipped.
        if (!(words >> flags >> name) || flags.size() != 6 || (flags[0] != 'V' && flags[0] != 'A' && flags[0] != 'S'))
            continue;
        if (name == "=" || flags.find_first_not_of("VASFXBD.") != std::string::npos)
            continue;
        std::string description;
        std::getline(words >> std::ws, description);
        encoders.push_back({flags[0], name, description});
    }
    return encoders;
}

std::string FindFfmpegProgram()
{
    const char* chosen = std::getenv("CLIPFORGE_FFMPEG");
    // Returned as it stands; LoadEncoders checks that it can be executed. An empty variable counts
    // as unset.
    if (chosen != nullptr && chosen[0] != '\0')
        return chosen;
    return QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("ffmpeg"))).toStdString();
}

std::string CacheFolder()
{
    return ProgramFolderUnder("XDG_CACHE_HOME", ".cache");
}

EncoderSet LoadEncoders(const std::string& ffmpeg, const std::string& cacheFolder, bool* asked)
{
    EncoderSet set;
    if (asked != nullptr)
        *asked = false;
    if (ffmpeg.empty() || !QFileInfo(QString::fromLocal8Bit(ffmpeg)).isExecutable()) {
        set.problem = "ffmpeg was not found, so its encoders are not known";
        return set;
    }
    // Taken before ffmpeg runs: if the file is replaced meanwhile, the cache carries the old stamp
    // and the next call asks again.
    const std::string stamp = Stamp(ffmpeg);
    const std::string cachePath = cacheFolder.empty() ? std::string() : cacheFolder + "/" + kCacheFileName;
    if (!cachePath.empty() && ReadCache(cachePath, stamp, set))
        return set;

    if (asked != nullptr)
        *asked = true;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromLocal8Bit(ffmpeg), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    if (!process.waitForFinished(kAskMilliseconds) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // After a timeout ffmpeg is still running, so it is ended and given a second to go before
        // `process` is destroyed.
        process.kill();
        process.waitForFinished(1000);
        set.problem = "ffmpeg did not list its encoders";
        return set;
    }
    const QByteArray output = process.readAllStandardOutput();
    set.encoders = ParseEncoders(output.toStdString());
    set.known = !set.encoders.empty();
    if (!set.known) {
        set.problem = "ffmpeg listed no encoders";
        return set;
    }
    if (!cachePath.empty() && QDir().mkpath(QString::fromLocal8Bit(cacheFolder))) {
        // Our own file, replaced whole: a reader never sees half a list.
        QSaveFile file(QString::fromLocal8Bit(cachePath));
        QByteArray text = QByteArray::fromStdString(stamp) + '\n';
        // Only the type letter was kept, so five dots pad it to the six flag characters
        // ParseEncoders demands: "V..... libx264 ...".
        for (const Encoder& e : set.encoders)
            text += QByteArray(1, e.type) + "..... " + QByteArray::fromStdString(e.name) + ' ' +
                    QByteArray::fromStdString(e.description) + '\n';
        // A failed write costs nothing but another ask next time, as `set` is complete by now.
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
            file.commit();
    }
    return set;
}

}  // namespace profiles

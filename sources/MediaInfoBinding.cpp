#include "sources/MediaInfoBinding.h"

#include <charconv>

#include "base/AppNames.h"

#include <QString>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <locale.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <ostream>
#include <utility>

namespace sources {

namespace {

// libmediainfo's C interface, wide-character variant (the names without the "A" suffix).
// Its enums are passed as plain ints.
using MediaInfoNewFn = void* (*)();
using MediaInfoDeleteFn = void (*)(void*);
using MediaInfoOpenFn = size_t (*)(void*, const wchar_t*);
using MediaInfoInformFn = const wchar_t* (*)(void*, size_t);
using MediaInfoGetFn = const wchar_t* (*)(void*, int streamKind, size_t streamNumber,
                                          const wchar_t* parameter, int infoKind, int searchKind);
using MediaInfoCloseFn = void (*)(void*);
using MediaInfoOptionFn = const wchar_t* (*)(void*, const wchar_t*, const wchar_t*);

// How much of a file the library reads. Its default (0.5) also scans ahead for what the
// headers already say in the formats this program converts, and takes about two thirds
// more time per file; a file whose duration the quick look misses (a raw stream) is read
// again the default way, so the facts stay the same.
constexpr const wchar_t* kQuickParse = L"0";
constexpr const wchar_t* kFullParse = L"0.5";

constexpr int kStreamGeneral = 0;
constexpr int kStreamVideo = 1;
constexpr int kStreamAudio = 2;
constexpr int kStreamText = 3;
constexpr int kStreamOther = 4;
constexpr int kStreamImage = 5;
constexpr int kStreamMenu = 6;
constexpr int kInfoText = 1;
constexpr int kSearchByName = 0;

constexpr const char* kDefaultLibrary = "libmediainfo.so.0";
constexpr const char* kLibraryVariable = "CLIPFORGE_MEDIAINFO_LIBRARY";

std::wstring ToWide(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
}

std::string FromWide(const wchar_t* text)
{
    if (text == nullptr)
        return std::string();
    return QString::fromWCharArray(text).toLocal8Bit().toStdString();
}

// The library turns the wide path back into a file name with the C library's multibyte
// conversion, which follows LC_CTYPE: in the "C" locale every non-ASCII path fails to open.
// The wide path was decoded from UTF-8, so it is encoded back as UTF-8 whatever the process
// locale is, by switching only this thread's LC_CTYPE for the duration of the open.
class Utf8CtypeScope {
public:
    Utf8CtypeScope()
    {
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8 != locale_t(nullptr))
            previous = uselocale(utf8);
    }
    ~Utf8CtypeScope()
    {
        if (previous != locale_t(nullptr))
            uselocale(previous);
    }
    Utf8CtypeScope(const Utf8CtypeScope&) = delete;
    Utf8CtypeScope& operator=(const Utf8CtypeScope&) = delete;

private:
    locale_t previous = locale_t(nullptr);
};

// Opens `path` in the library with a quick look, and again the default way when the quick
// look finds no duration. The result of an open is ignored on purpose: a file the library
// cannot read yields empty answers.
void OpenQuickly(void* handle, const std::wstring& widePath, MediaInfoOpenFn open, MediaInfoOptionFn option,
                 MediaInfoGetFn get, MediaInfoCloseFn close)
{
    Utf8CtypeScope utf8Names;
    if (option != nullptr)
        option(handle, L"ParseSpeed", kQuickParse);
    open(handle, widePath.c_str());
    const auto known = [&](int streamKind) {
        const wchar_t* duration = get(handle, streamKind, 0, L"Duration", kInfoText, kSearchByName);
        return duration != nullptr && *duration != L'\0';
    };
    if (option != nullptr && get != nullptr && close != nullptr && !known(kStreamVideo) && !known(kStreamAudio)) {
        close(handle);
        option(handle, L"ParseSpeed", kFullParse);
        open(handle, widePath.c_str());
    }
}

// A number the library writes with a full stop ("1.422", "270.000"); 0 when none.
float ParseDecimal(const std::string& text)
{
    float value = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

MediaStream::Scan ScanOf(const std::string& type, const std::string& order)
{
    if (type == "Progressive")
        return MediaStream::Scan::Progressive;
    // "Interlaced", "MBAFF", "Mixed": fields, at least in part.
    if (type.empty())
        return MediaStream::Scan::Unknown;
    if (order.rfind("TFF", 0) == 0)
        return MediaStream::Scan::TopFieldFirst;
    if (order.rfind("BFF", 0) == 0)
        return MediaStream::Scan::BottomFieldFirst;
    return MediaStream::Scan::Interlaced;
}

// How many entries a " / " separated list of the library holds.
int32_t ListLength(const std::string& list)
{
    if (list.empty())
        return 0;
    int32_t count = 1;
    for (size_t at = list.find(" / "); at != std::string::npos; at = list.find(" / ", at + 3))
        ++count;
    return count;
}

// How many entries of a " / " separated list of file names name a font.
int32_t FontCount(const std::string& list)
{
    int32_t count = 0;
    size_t start = 0;
    while (start < list.size()) {
        const size_t end = std::min(list.find(" / ", start), list.size());
        std::string name = list.substr(start, end - start);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* ending : {".ttf", ".otf", ".ttc", ".woff", ".woff2"}) {
            const std::string tail(ending);
            if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
                ++count;
                break;
            }
        }
        start = end + 3;
    }
    return count;
}

// Every stream, the chapters, the attachments and the tags of the open file.
MediaContents AskContents(void* handle, MediaInfoGetFn get)
{
    auto ask = [&](int streamKind, size_t number, const wchar_t* parameter) {
        return FromWide(get(handle, streamKind, number, parameter, kInfoText, kSearchByName));
    };
    struct KindQuestion {
        int streamKind;
        const wchar_t* count;
        MediaStream::Kind kind;
    };
    static const KindQuestion kinds[] = {
        {kStreamVideo, L"VideoCount", MediaStream::Kind::Video},
        {kStreamAudio, L"AudioCount", MediaStream::Kind::Audio},
        {kStreamText, L"TextCount", MediaStream::Kind::Text},
        {kStreamImage, L"ImageCount", MediaStream::Kind::Image},
        {kStreamOther, L"OtherCount", MediaStream::Kind::Other},
    };
    MediaContents contents;
    for (const KindQuestion& question : kinds) {
        const int32_t count = ParseLeadingInt(ask(kStreamGeneral, 0, question.count));
        int32_t ownStreams = 0;
        for (int32_t i = 0; i < count; ++i) {
            const int kind = question.streamKind;
            const size_t n = static_cast<size_t>(i);
            MediaStream stream;
            stream.kind = question.kind;
            stream.codec = ask(kind, n, L"Format");
            stream.language = ask(kind, n, L"Language/String3");
            stream.title = ask(kind, n, L"Title");
            stream.isDefault = ask(kind, n, L"Default") == "Yes";
            stream.forced = ask(kind, n, L"Forced") == "Yes";
            // The library lists captions carried in the picture (EIA-608/708, stream order
            // "0-1") among the subtitles; the engine sees them as no stream of their own.
            const bool carried = ask(kind, n, L"StreamOrder").find('-') != std::string::npos ||
                                 stream.codec.compare(0, 4, "EIA-") == 0;
            stream.kindIndex = carried && question.kind == MediaStream::Kind::Text ? -1 : ownStreams++;
            if (question.kind == MediaStream::Kind::Video) {
                const int32_t width = ParseLeadingInt(ask(kind, n, L"Width"));
                const int32_t height = ParseLeadingInt(ask(kind, n, L"Height"));
                const int32_t degrees = static_cast<int32_t>(std::lround(ParseDecimal(ask(kind, n, L"Rotation"))));
                stream.rotation = (degrees % 360 + 360) % 360;
                const bool turned = stream.rotation == 90 || stream.rotation == 270;
                stream.displayWidth = turned ? height : width;
                stream.displayHeight = turned ? width : height;
                stream.pixelAspect = ParseDecimal(ask(kind, n, L"PixelAspectRatio"));
                stream.scan = ScanOf(ask(kind, n, L"ScanType"), ask(kind, n, L"ScanOrder"));
                stream.transfer = ask(kind, n, L"transfer_characteristics");
                stream.primaries = ask(kind, n, L"colour_primaries");
                stream.bitDepth = ParseLeadingInt(ask(kind, n, L"BitDepth"));
                stream.hdrFormat = ask(kind, n, L"HDR_Format/String");
            }
            if (question.kind == MediaStream::Kind::Audio) {
                stream.channels = ParseLeadingInt(ask(kind, n, L"Channel(s)"));
                stream.channelLayout = ask(kind, n, L"ChannelLayout");
            }
            contents.streams.push_back(std::move(stream));
        }
    }
    // Each chapter is one entry of the menu, between these two positions.
    if (ParseLeadingInt(ask(kStreamGeneral, 0, L"MenuCount")) > 0)
        contents.chapterCount = std::max(0, ParseLeadingInt(ask(kStreamMenu, 0, L"Chapters_Pos_End")) -
                                                ParseLeadingInt(ask(kStreamMenu, 0, L"Chapters_Pos_Begin")));
    contents.attachmentCount = ListLength(ask(kStreamGeneral, 0, L"Attachments"));
    contents.fontCount = FontCount(ask(kStreamGeneral, 0, L"Attachments"));
    static const std::pair<const char*, const wchar_t*> tags[] = {
        {"title", L"Title"},       {"artist", L"Performer"},        {"album", L"Album"},
        {"album artist", L"Album/Performer"}, {"track", L"Track"},   {"track number", L"Track/Position"},
        {"genre", L"Genre"},       {"date", L"Recorded_Date"},      {"composer", L"Composer"},
        {"comment", L"Comment"},   {"copyright", L"Copyright"},
    };
    for (const auto& [name, parameter] : tags)
        if (std::string value = ask(kStreamGeneral, 0, parameter); !value.empty())
            contents.tags.emplace_back(name, std::move(value));
    return contents;
}

// What the library found in the open file.
ProbeFacts AskFacts(void* handle, MediaInfoGetFn get, const std::string& path)
{
    auto ask = [&](int streamKind, const wchar_t* parameter) {
        return FromWide(get(handle, streamKind, 0, parameter, kInfoText, kSearchByName));
    };

    std::string millisecondsText = ask(kStreamVideo, L"Duration");
    std::string durationText = ask(kStreamVideo, L"Duration/String3");
    const std::string widthText = ask(kStreamVideo, L"Width");
    const std::string heightText = ask(kStreamVideo, L"Height");
    // Counted apart from the frame size, which the library may not find in a video
    // stream. A song's cover (ID3 picture, MP4 cover, FLAC picture, Matroska attachment)
    // is listed as an image or as "Cover", not as a video stream.
    const std::string videoCountText = ask(kStreamGeneral, L"VideoCount");
    // Handed to the engine, which then need not look at the file again.
    const std::string audioCountText = ask(kStreamGeneral, L"AudioCount");
    const std::string coverText = ask(kStreamGeneral, L"Cover");

    // Audio-only sources have no video stream to answer; their duration comes from audio.
    if (widthText.empty() || heightText.empty() || durationText.empty()) {
        durationText = ask(kStreamAudio, L"Duration/String3");
        millisecondsText = ask(kStreamAudio, L"Duration");
    }

    ProbeFacts facts;
    facts.durationText = CutAtLastFullStop(durationText);
    facts.width = ParseLeadingInt(widthText);
    facts.height = ParseLeadingInt(heightText);
    facts.hasVideo = ParseLeadingInt(videoCountText) > 0;
    facts.hasAudio = ParseLeadingInt(audioCountText) > 0;
    facts.hasCoverArt = coverText == "Yes";
    const int32_t milliseconds = ParseLeadingInt(millisecondsText);
    facts.durationSeconds = static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
    // "29.970", always with a full stop.
    const std::string frameRateText = ask(kStreamVideo, L"FrameRate");
    float frameRate = 0.0f;
    std::from_chars(frameRateText.data(), frameRateText.data() + frameRateText.size(), frameRate);
    facts.frameRate = frameRate > 0.0f && frameRate < 1000.0f ? frameRate : 0.0f;
    if (facts.hasAudio) {
        facts.audioSampleRate = ParseLeadingInt(ask(kStreamAudio, L"SamplingRate"));
        facts.audioChannels = ParseLeadingInt(ask(kStreamAudio, L"Channel(s)"));
        facts.audioBitDepth = ParseLeadingInt(ask(kStreamAudio, L"BitDepth"));
    }
    facts.contents = AskContents(handle, get);
    facts.problem = UnconvertibleReason(path, facts);
    return facts;
}

template <typename Fn>
Fn As(void* symbol)
{
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

CMediaInfoBinding::CMediaInfoBinding(std::string libraryPath, std::ostream* informTrace, std::ostream& diagnostics)
    : libraryPath(std::move(libraryPath)),
      informTrace(informTrace),
      diagnostics(diagnostics)
{
}

CMediaInfoBinding::~CMediaInfoBinding()
{
    // An owner that forgot ReleaseMediaInfo() still frees the analysis handle once.
    if (mediaInfoHandle != nullptr)
        ReleaseMediaInfo();
}

std::string CMediaInfoBinding::DefaultLibraryPath()
{
    const char* fromEnvironment = std::getenv(kLibraryVariable);
    if (fromEnvironment != nullptr && *fromEnvironment != '\0')
        return fromEnvironment;
    return kDefaultLibrary;
}

void* CMediaInfoBinding::Resolve(const char* name) const
{
    if (mediaInfoModule == nullptr)
        return nullptr;
    return dlsym(mediaInfoModule, name);
}

bool CMediaInfoBinding::LoadMediaInfo()
{
    if (mediaInfoHandle != nullptr)
        return true;

    if (mediaInfoModule == nullptr) {
        mediaInfoModule = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mediaInfoModule == nullptr) {
            notices.push_back({"Failed to load media analysis engine. Please reinstall Clipforge", app::kAppTitle});
            return false;
        }
    }

    auto create = As<MediaInfoNewFn>(Resolve("MediaInfo_New"));
    if (create == nullptr) {
        notices.push_back({"Failed at init media analysis engine", app::kAppTitle});
        return false;
    }
    void* handle = create();
    if (handle == nullptr) {
        notices.push_back({"Failed at get media analysis engine handle", app::kAppTitle});
        return false;
    }
    mediaInfoHandle = handle;
    return true;
}

bool CMediaInfoBinding::ProbeSource(const std::string& path, const AddSourceFn& addSource)
{
    if (!LoadMediaInfo())
        return false;

    auto open = As<MediaInfoOpenFn>(Resolve("MediaInfo_Open"));
    if (open == nullptr) {
        notices.push_back({"Failed at MediaInfo_Open\n", app::kAppTitle});
        return false;
    }
    // A name that is not in the locale's encoding (Latin-1 bytes on a UTF-8 system)
    // cannot survive the wide path; the library opens it through its descriptor instead.
    std::wstring widePath = ToWide(path);
    int descriptor = -1;
    if (QString::fromWCharArray(widePath.c_str()).toLocal8Bit().toStdString() != path) {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor >= 0)
            widePath = ToWide("/proc/self/fd/" + std::to_string(descriptor));
    }
    auto option = As<MediaInfoOptionFn>(Resolve("MediaInfo_Option"));
    auto get = As<MediaInfoGetFn>(Resolve("MediaInfo_Get"));
    auto close = As<MediaInfoCloseFn>(Resolve("MediaInfo_Close"));
    OpenQuickly(mediaInfoHandle, widePath, open, option, get, close);
    if (descriptor >= 0)
        ::close(descriptor);

    auto inform = As<MediaInfoInformFn>(Resolve("MediaInfo_Inform"));
    if (inform == nullptr) {
        notices.push_back({"Failed at MediaInfo_Inform\n", app::kAppTitle});
        return false;
    }
    // The full report is costly to build; it is only made for someone who reads it.
    if (informTrace != nullptr)
        *informTrace << FromWide(inform(mediaInfoHandle, 0)) << '\n';

    if (get == nullptr) {
        diagnostics << "Failed at MediaInfo_Get\n";
        diagnostics.flush();
        return false;
    }
    addSource(path, AskFacts(mediaInfoHandle, get, path));

    if (close == nullptr) {
        notices.push_back({"Failed at MediaInfo_Close\n", app::kAppTitle});
        return false;
    }
    close(mediaInfoHandle);
    return true;
}

platform::Notices CMediaInfoBinding::TakeNotices()
{
    return std::exchange(notices, {});
}

void CMediaInfoBinding::ReleaseMediaInfo()
{
    if (mediaInfoModule == nullptr)
        return;
    auto destroy = As<MediaInfoDeleteFn>(Resolve("MediaInfo_Delete"));
    if (destroy == nullptr) {
        diagnostics << "Failed at MediaInfo_Delete\n";
        diagnostics.flush();
        // Nothing can free the handle now; forgetting it keeps the report to this one line.
        mediaInfoHandle = nullptr;
        return;
    }
    if (mediaInfoHandle != nullptr) {
        destroy(mediaInfoHandle);
        mediaInfoHandle = nullptr;
    }
    // The library itself stays loaded until the process ends.
}

MediaFile SourceRecord(const std::string& path, const ProbeFacts& facts)
{
    MediaFile file;
    file.width = facts.width;
    file.height = facts.height;
    file.hasVideo = facts.hasVideo;
    file.hasAudio = facts.hasAudio;
    file.hasCoverArt = facts.hasCoverArt;
    file.durationSeconds = facts.durationSeconds;
    file.frameRate = facts.frameRate;
    file.audioSampleRate = facts.audioSampleRate;
    file.audioChannels = facts.audioChannels;
    file.audioBitDepth = facts.audioBitDepth;
    file.sourcePath = path;
    file.problem = facts.problem;
    file.contents = facts.contents;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        file.fileBytes = static_cast<int64_t>(st.st_size);
        file.fileTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    }
    return file;
}

std::string UnconvertibleReason(const std::string& path, const ProbeFacts& facts)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "not found" : std::string("cannot be read: ") + std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "a folder";
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_size == 0)
        return "an empty file";
    if (::access(path.c_str(), R_OK) != 0)
        return std::string("cannot be read: ") + std::strerror(errno);
    // A song's cover is no video stream, but the song has audio.
    if (!facts.hasVideo && !facts.hasAudio && facts.width == 0 && facts.height == 0)
        return "no audio or video stream";
    return {};
}

int32_t ParseLeadingInt(const std::string& text)
{
    size_t i = 0;
    const size_t n = text.size();
    // The blanks that strtol skips in the "C" locale.
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\v' ||
                     text[i] == '\f' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate with headroom, saturating once beyond the 32-bit range.
    constexpr int64_t kLimit = static_cast<int64_t>(INT32_MAX) + 1;
    int64_t magnitude = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        return magnitude >= kLimit ? INT32_MIN : static_cast<int32_t>(-magnitude);
    return magnitude > INT32_MAX ? INT32_MAX : static_cast<int32_t>(magnitude);
}

std::string CutAtLastFullStop(const std::string& text)
{
    const size_t stop = text.rfind('.');
    if (stop == std::string::npos)
        return text;
    return text.substr(0, stop);
}

}  // namespace sources

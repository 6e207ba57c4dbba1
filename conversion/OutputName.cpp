/*
 * Turns a naming template and the facts of one source and preset into the folder and title of an
 * output. The template is first read into a list of pieces, which NameTemplateProblem checks and
 * PlaceOutput replaces with text. PlaceOutput splits the resulting path again: its last part is
 * the title, the parts before it become folders. ChooseNamedOutput passes that place on to have a
 * path chosen, while MakeFolders is a separate step that creates folders on disk. Nothing is kept
 * between calls.
 */
#include "conversion/OutputName.h"

#include <QDate>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "base/CoreText.h"
#include "base/PathServices.h"
#include "profiles/Preset.h"
#include "sources/MediaFile.h"

namespace {

constexpr char kSeparator = '/';

// One piece of a template: literal text, or a token with its width (counter only).
struct Piece {
    // A '/' written in the template is a Separator and never part of a Text piece, so the checks
    // can find the bounds of each path part by looking at the neighbouring pieces.
    enum class Kind { Text, Name, Preset, Size, Date, Counter, Folder, Separator };
    Kind kind = Kind::Text;
    std::string text;
    int width = 0;
};

// The match is exact, case included; `kind` is left alone when the word is no token.
bool TokenKind(const std::string& word, Piece::Kind& kind)
{
    static const std::pair<const char*, Piece::Kind> kinds[] = {
        {"name", Piece::Kind::Name},       {"preset", Piece::Kind::Preset},   {"size", Piece::Kind::Size},
        {"date", Piece::Kind::Date},       {"counter", Piece::Kind::Counter}, {"folder", Piece::Kind::Folder},
    };
    for (const auto& [name, k] : kinds)
        if (word == name) {
            kind = k;
            return true;
        }
    return false;
}

// The template's pieces; false, with the reason, when it cannot be read.
bool Parse(const std::string& text, std::vector<Piece>& pieces, std::string& problem)
{
    // After a failure `pieces` still holds what was read before the error, so it is only usable
    // when true is returned.
    pieces.clear();
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == kSeparator) {
            pieces.push_back({Piece::Kind::Separator, {}, 0});
            ++at;
            continue;
        }
        // The brace that closes a token is skipped together with it, so one met here has no
        // opening brace. There is no escape: a template cannot put a literal brace into a name.
        if (c == '}') {
            problem = CoreText(QT_TRANSLATE_NOOP("Core", "a \"}\" without its \"{\""));
            return false;
        }
        if (c != '{') {
            // Neighbouring characters join into one Text piece. NameTemplateProblem relies on this
            // to see ".." as a single piece.
            if (pieces.empty() || pieces.back().kind != Piece::Kind::Text)
                pieces.push_back({Piece::Kind::Text, {}, 0});
            pieces.back().text += c;
            ++at;
            continue;
        }
        const size_t close = text.find('}', at);
        if (close == std::string::npos) {
            problem = CoreText(QT_TRANSLATE_NOOP("Core", "a \"{\" without its \"}\""));
            return false;
        }
        // For "{counter:3}" at 0, `close` is 10 and the word "counter:3"; the colon at 7 splits it
        // into "counter" and the width 3.
        std::string word = text.substr(at + 1, close - at - 1);
        Piece piece;
        const size_t colon = word.find(':');
        if (colon != std::string::npos) {
            const std::string digits = word.substr(colon + 1);
            word.erase(colon);
            // At most two digits get through, all of them decimal, so std::stoi below can neither
            // throw nor overflow and the padding stays under 100 characters.
            if (word != "counter" || digits.empty() || digits.size() > 2 ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                problem = CoreText(QT_TRANSLATE_NOOP("Core", "unknown token {%1} (only the counter takes a width, as in {counter:3})"),
                                   {text.substr(at + 1, close - at - 1)});
                return false;
            }
            piece.width = std::stoi(digits);
        }
        if (!TokenKind(word, piece.kind)) {
            problem = CoreText(
                QT_TRANSLATE_NOOP("Core", "unknown token {%1} (the tokens are {name} {preset} {size} {date} {counter} {folder})"),
                {word});
            return false;
        }
        pieces.push_back(piece);
        at = close + 1;
    }
    return true;
}

// A token's text as one part of a name: a separator it might hold becomes '_'.
std::string OnePart(std::string text)
{
    for (char& c : text)
        if (c == kSeparator)
            c = '_';
    return text;
}

// The width is a minimum: 7 at width 3 gives "007", while 1234 at width 3 stays whole.
std::string CounterText(int counter, int width)
{
    std::string digits = std::to_string(counter);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width - static_cast<int>(digits.size())), '0');
    return digits;
}

// Empty parts are kept ("a//b" gives "a", "", "b") and an empty path gives one empty part. The
// result is therefore never empty, which PlaceOutput needs for parts.back().
std::vector<std::string> SplitParts(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(kSeparator, start);
        parts.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Both "/a" and a bare "a" give an empty parent; MakeFolders ends its recursion on that.
std::string Parent(const std::string& path)
{
    const size_t separator = path.rfind(kSeparator);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

std::string NameTemplateProblem(const std::string& nameTemplate)
{
    if (nameTemplate.empty())
        return {};
    if (nameTemplate.size() > kMaxNameTemplate)
        return CoreText(QT_TRANSLATE_NOOP("Core", "it is longer than %1 characters"), {std::to_string(kMaxNameTemplate)});
    // Without the cast, the bytes of a non-ASCII UTF-8 character would be negative where char is
    // signed, and would count as control characters.
    for (const char c : nameTemplate)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return CoreText(QT_TRANSLATE_NOOP("Core", "it holds a control character, which cannot be in a file name"));
    if (nameTemplate.front() == kSeparator)
        return CoreText(QT_TRANSLATE_NOOP("Core", "it is an absolute path, which leaves the output folder"));
    std::vector<Piece> pieces;
    std::string problem;
    if (!Parse(nameTemplate, pieces, problem))
        return problem;
    // Part by part: ".." climbs out of the output folder; the last part is the file name.
    bool nameHasText = false;
    // Each separator resets `nameHasText`, so only the pieces after the last one decide.
    // "{name}/{folder}" is refused: the name sets the flag, the '/' clears it and {folder} does
    // not set it again.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (piece.kind == Piece::Kind::Separator) {
            nameHasText = false;
            continue;
        }
        // A ".." counts only when it fills a whole part; "..{name}" passes.
        const bool alone = (i == 0 || pieces[i - 1].kind == Piece::Kind::Separator) &&
                           (i + 1 == pieces.size() || pieces[i + 1].kind == Piece::Kind::Separator);
        if (piece.kind == Piece::Kind::Text && alone && piece.text == "..")
            return CoreText(QT_TRANSLATE_NOOP("Core", "a \"..\" part leaves the output folder"));
        if (piece.kind != Piece::Kind::Folder)
            nameHasText = true;
    }
    if (!nameHasText)
        return CoreText(
            QT_TRANSLATE_NOOP("Core", "it gives an empty file name (the name after the last \"/\" holds nothing but {folder})"));
    return {};
}

OutputNaming TodaysNaming(const std::string& nameTemplate, bool besideSource)
{
    OutputNaming naming;
    naming.nameTemplate = nameTemplate;
    naming.besideSource = besideSource;
    // The day is fixed here, so outputs named from this value carry the same date even when the
    // batch runs past midnight.
    naming.date = QDate::currentDate().toString(Qt::ISODate).toStdString();
    return naming;
}

std::string PresetShortName(const profiles::Preset& preset)
{
    std::string name = preset.name;
    // Only the last group goes, and only when it ends the name: "Web HD (720p)" becomes "Web-HD",
    // but "A (b) c" becomes "A-(b)-c". With `open` above 0 something is always left before the
    // cut.
    const size_t open = name.rfind(" (");
    if (open != std::string::npos && open > 0 && name.back() == ')')
        name.erase(open);
    for (char& c : name)
        if (c == ' ' || c == kSeparator)
            c = '-';
    return name;
}

std::string OutputFrameText(const profiles::Preset& preset, const MediaFile& source)
{
    int width = 0, height = 0;
    if (!profiles::OutputFrame(preset, source, width, height))
        return {};
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string FolderBelowRoot(const MediaFile& source)
{
    const std::string root = app::WithoutTrailingSeparator(source.addedRoot);
    if (root.empty() || source.sourcePath.compare(0, root.size(), root) != 0)
        return {};
    std::string below = source.sourcePath.substr(root.size());
    // A matching prefix is not enough: with the root "/v/a", the source "/v/ab/c.mp4" leaves
    // "b/c.mp4", which lacks the leading separator and is rejected. The root "/" already includes
    // that separator, so there is nothing to test or strip.
    if (root != "/") {
        if (below.empty() || below.front() != kSeparator)
            return {};
        below.erase(0, 1);
    }
    std::string folder;
    for (const std::string& part : SplitParts(Parent(below))) {
        if (part.empty() || part == ".")
            continue;
        // A path that climbs is not one below the root.
        if (part == "..")
            return {};
        folder += (folder.empty() ? "" : "/") + part;
    }
    return folder;
}

OutputPlace PlaceOutput(const std::string& outputFolder, const OutputNaming& naming, const MediaFile& source,
                        const profiles::Preset& preset)
{
    std::vector<Piece> pieces;
    std::string problem;
    // A template that fails the check is replaced by the default instead of stopping the job, so
    // the results of both Parse calls can be ignored.
    if (NameTemplateProblem(naming.nameTemplate).empty() && !naming.nameTemplate.empty())
        Parse(naming.nameTemplate, pieces, problem);
    else
        Parse(kDefaultNameTemplate, pieces, problem);

    const std::string folderBelow = naming.besideSource ? std::string() : FolderBelowRoot(source);
    std::string path;
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::Text: path += piece.text; break;
        case Piece::Kind::Separator: path += kSeparator; break;
        case Piece::Kind::Name: path += OnePart(FileTitle(source.sourcePath)); break;
        case Piece::Kind::Preset: path += OnePart(PresetShortName(preset)); break;
        case Piece::Kind::Size: path += OutputFrameText(preset, source); break;
        case Piece::Kind::Date: path += OnePart(naming.date); break;
        case Piece::Kind::Counter: path += CounterText(naming.counter, piece.width); break;
        // Unlike the other tokens this one skips OnePart, because its separators are meant to make
        // folders.
        case Piece::Kind::Folder: path += folderBelow; break;
        }
    }

    OutputPlace place;
    place.folder = naming.besideSource ? Parent(source.sourcePath) : outputFolder;
    // Each part added below brings its own leading separator, so "/out/" is cut to "/out" first.
    while (!place.folder.empty() && place.folder.back() == kSeparator)
        place.folder.pop_back();
    std::vector<std::string> parts = SplitParts(path);
    // With "{folder}/{name}", the output folder "/out", the root "/v" and the source "/v/a/c.mp4",
    // the path is "a/c": folder "/out/a", title "c". For "/v/c.mp4" it is "/c", whose empty first
    // part is skipped below, leaving "/out".
    place.title = parts.back();
    parts.pop_back();
    for (const std::string& part : parts) {
        if (part.empty() || part == ".")
            continue;
        // Only a token's text can make a ".." part here (the template's own is refused):
        // it stays a name.
        place.folder += kSeparator + (part == ".." ? std::string("_") : part);
    }
    return place;
}

std::string ChooseNamedOutput(const std::string& outputFolder, const OutputNaming& naming, const MediaFile& source,
                              const profiles::Preset& preset, const PathTakenFn& taken)
{
    const OutputPlace place = PlaceOutput(outputFolder, naming, source, preset);
    return ChooseTitledPath(place.folder, place.title, preset.extension, taken);
}

bool MakeFolders(const std::string& folder, std::string& error)
{
    struct stat info;
    if (folder.empty() || ::stat(folder.c_str(), &info) == 0) {
        // The empty case must be tested first, since `info` was not filled for it.
        if (folder.empty() || S_ISDIR(info.st_mode))
            return true;
        error = CoreText(QT_TRANSLATE_NOOP("Core", "%1: not a folder"), {folder});
        return false;
    }
    // Parents come first, as mkdir makes one level only. For "/out/a/b" with just "/out" present,
    // the recursion stops at "/out", then makes "a" and then "b".
    if (!MakeFolders(Parent(folder), error))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above. A stat that failed for some other reason also gets here, and mkdir's own error is
    // then reported.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

/*
 * Keeps the wording of the command line's usage once, as tables, and renders it two ways: as plain
 * text of 80 columns for --help and as roff for the manual page. HelpText walks the five tables in
 * a fixed order and lays them out with Wrapped. ManualPage copies a page line by line and puts a
 * rendered table wherever a marker line asks for one, with Roff for running text, RoffSyntax for
 * synopses and option arguments, and RoffTerms for lists of terms. The tables hold plain text
 * without roff escapes, so one edit reaches both outputs. They are built on first use and not
 * changed afterwards.
 */
#include "cli/Usage.h"

#include <cctype>
#include <sstream>

namespace cli {

// The forms leave out the program's name, which HelpText and ManualPage each put in front in their
// own markup. Capitals carry meaning here: RoffSyntax sets a word in italics as a placeholder when
// it starts with a capital letter, and in bold as something typed literally otherwise. A new form
// must therefore write FILE or DIR for what the user fills in, and lower case for fixed words such
// as keep or burn.
const std::vector<const char*>& UsageForms()
{
    // Commas decide where an entry ends, not source lines: the form with --audio-tracks is spread
    // over two literals that the compiler joins into one. A comma between them would make FILE...
    // a usage line of its own, and a comma dropped between two forms would fuse them.
    static const std::vector<const char*> forms = {
        "--list-presets",
        "--probe [--streams] FILE...",
        "--preset NAME|INDEX --output DIR [--dry-run] [--target-size MB] [--jobs N] [--skip-existing] FILE...",
        "--preset NAME|INDEX --output DIR [--loudness L] [--kinds video|audio|all] FILE...",
        "--preset NAME|INDEX --output DIR [--start TIME] [--end TIME] FILE...",
        "--preset NAME|INDEX --output DIR|--beside-source [--name-template TEMPLATE] ... FILE...",
        "--preset NAME|INDEX --output DIR [--audio-tracks default|all|LANG[,LANG]] [--subtitles keep|burn|none] "
        "FILE...",
        "--target-size MB --output DIR [--dry-run] FILE...",
        "--preset-file PRESETFILE --output DIR [--dry-run] [--target-size MB] FILE...",
        "--watch DIR --preset NAME|INDEX --output OUT [--settle SECONDS] [--target-size MB] [--jobs N]",
        "--export-preset NAME|INDEX PRESETFILE",
        "--import-preset PRESETFILE",
        "--help",
    };
    return forms;
}

// Entries appear in --help and in the manual in the order they have here. An option without an
// argument has an empty string in the second place, never a null pointer, because both renderers
// read its first character to decide whether to print an argument at all.
const std::vector<UsageOption>& UsageOptions()
{
    // The defaults named in these texts repeat initial values of cli::Options by hand: 3 seconds
    // for --settle, one conversion at a time for --jobs, every kind for --kinds. A changed default
    // has to be changed here too. Where a text runs over several literals, each but the last needs
    // its closing space, or two words run together.
    static const std::vector<UsageOption> options = {
        {"--list-presets", "",
         "Prints one line per preset: its id, a TAB, its display name, a TAB and the extension of its output "
         "files. The 124 device and format presets (ids 0 to 123) come first, then the shelf of today's codecs "
         "(ids from 1000), then the user's own presets (ids from 2000, in the order of their file names). A preset "
         "file that cannot be loaded is named on standard error with the reason; the others load."},
        {"--probe", "FILE...",
         "Prints one line per file: path, duration text, width, height and duration in seconds, separated by TABs, "
         "as the media library reports them. A file in which the media library finds no audio or video gets a line "
         "on standard error instead, and the exit status is 1. Several files are probed at once, one per processor "
         "core; the lines keep the order the files were given in."},
        {"--streams", "",
         "With --probe: under each file's line, lines that start with a TAB: one per stream (\"stream\", its kind, "
         "then codec, language, title, default and forced flags, for video the shown size after rotation, rotation, "
         "pixel aspect, scan, transfer, primaries, bit depth and HDR format, for sound channels and layout, as "
         "NAME=VALUE), one with the chapters, attachments and cover art (\"contents\"), one per tag (\"tag\", name, "
         "value) and a one-line summary (\"summary\")."},
        {"--preset", "NAME|INDEX",
         "The preset to convert with: NAME is a display name as --list-presets prints it (case does not matter), "
         "INDEX its id. With --output, the files are converted into DIR, in order."},
        {"--output", "DIR", "The folder the converted files are written to; it must exist."},
        {"--dry-run", "",
         "With --preset and --output: prints one line per file, the estimated output size, a TAB and the complete "
         "engine argument text of its conversion, output naming included, and writes nothing."},
        {"--audio-tracks", "default|all|LANG[,LANG]",
         "The sound tracks a conversion keeps: every one (all, the default) where the container holds several (MKV, "
         "MP4, MOV, WebM), the default track (or the first where none is), or those in the languages of three letters "
         "given (jpn,eng; the default track where none is). A container of one track takes the default one, or the "
         "first of the languages given."},
        {"--subtitles", "keep|burn|none",
         "The subtitle tracks: kept in a form the container holds (MKV as they are, MP4 as mov_text, WebM as WebVTT; "
         "bitmap subtitles only in MKV), the forced (else the default) text track drawn into the picture, or none. "
         "What an output cannot keep is said on standard error, one line per file, also with --dry-run."},
        {"--target-size", "MB",
         "Every output fits in MB megabytes of 1,000,000 bytes (\"8\", \"24.5\") and uses most of it: the engine "
         "encodes in two passes and scales the frame down where the room is small; a file too long for the size "
         "fails before encoding and says which size would do. With a shelf video preset its codecs are kept; "
         "without --preset, H.264 and AAC in MP4; any other preset is refused."},
        {"--loudness", "broadcast|podcast|music|LUFS",
         "Brings every output's sound to an integrated loudness (EBU R128): broadcast -23 LUFS, podcast -16 "
         "(podcasts and streaming), music -14, or a number of LUFS from -70 to -5, with its true peak under "
         "-1 dBTP. The engine first reads the sound through once to measure it (one more decoding pass), then "
         "converts it with one change of level where the peaks leave room for it, else evening the level as it "
         "goes. An output that misses the target says why as its warning; a preset or source without sound is "
         "converted as it is, with a warning saying so."},
        {"--start", "TIME",
         "Converts every file from TIME on: seconds (\"12.5\") or hours, minutes and seconds (\"00:01:30.250\"). "
         "The engine seeks there in the source, exact to the frame; the estimate, the progress and --target-size "
         "count only the part converted."},
        {"--end", "TIME",
         "Converts every file up to TIME (as --start). An end past a file's end is taken as its end, and said on "
         "standard error; an end at or before the start, or a negative start, is refused (exit status 2), and a "
         "file that ends before the start is not converted (exit status 1)."},
        {"--preset-file", "PRESETFILE",
         "As --preset, with the preset in a preset file (JSON, see the README)."},
        {"--export-preset", "NAME|INDEX PRESETFILE",
         "Writes any preset (built-in, shelf or the user's) as a preset file. An existing PRESETFILE is never "
         "replaced."},
        {"--import-preset", "PRESETFILE",
         "Adds the preset in PRESETFILE to the user's presets, one file each in $XDG_CONFIG_HOME/Brevonix "
         "Clipforge/presets (~/.config/Brevonix Clipforge/presets), and prints the name it got, a TAB and the file "
         "written. A name that is taken gets \" (2)\", \" (3)\", ...; PRESETFILE itself and the other preset files "
         "are left as they are."},
        {"--jobs", "N",
         "Converts N files at once instead of one at a time. 0: as many as suit the preset on this machine, one "
         "per processor it may use (half as many for x264 and SVT-AV1, which keep several busy each), "
         "never more than the free memory holds. The output names are the same whatever N is."},
        {"--skip-existing", "",
         "Every output gets the plain name, never (1): a file whose output is there and whole is skipped, so a run "
         "can be repeated (one file per call from GNU parallel, or after an interruption) without making copies. "
         "While an output is written, a hidden .clipforge-*.converting file beside it marks it unfinished; a "
         "partial output that an interrupted run marked so is converted again, any other file at the name is left "
         "alone and the source fails with the reason (remove the file to convert it again)."},
        {"--watch", "DIR",
         "With --preset or --preset-file and --output (OUT, another folder): keeps running and converts every "
         "media file that comes into DIR or a folder below it, once it has stopped growing, until Ctrl-C or "
         "SIGTERM, which stop it cleanly (exit status 0; a conversion under way is stopped and its partial output "
         "removed). Files there already are looked at first. Hidden files and "
         "partial downloads (.part, .crdownload, .tmp) are left alone; a file whose extension or probe shows no "
         "media is skipped with one line. Outputs go into OUT under the usual names. What was done is recorded in "
         "OUT/.clipforge-watch.json (each source with its size, modification time, output and result, rewritten "
         "after every file), so a later watch converts nothing twice: a file converted or failed before is taken "
         "again only once it has changed, and then gets a new name. A record that cannot be read is kept as "
         ".clipforge-watch.json.damaged and a new one begins."},
        {"--settle", "SECONDS",
         "With --watch: how long a file's size and modification time must stay the same before it is taken "
         "(default 3; fractions allowed)."},
        {"--kinds", "video|audio|all",
         "In a conversion (not with --probe), which files a FILE that is a folder gives: those with a moving picture, those with sound and no picture, "
         "or both (the default). A folder gives the media files in it and in every folder below it (symbolic links "
         "followed, each folder and file once), in the order of their names; a file is taken by its extension "
         "first, then by the media library, and the others are skipped without a line of their own: their count, "
         "and that of folders that could not be read, is one line on standard error. Files named by themselves "
         "are always taken."},
        {"--name-template", "TEMPLATE",
         "How each output is named, without its extension (always the preset's): text and the tokens {name} (the "
         "source's name without its extension), {preset} (the preset's name without its \"(...)\" ending), {size} "
         "(the output's frame, 1280x720; empty without pictures), {date} (today, YYYY-MM-DD), {counter} (the "
         "file's place in the run, from 1; {counter:3} gives 001) and {folder} (the source's folder below a folder "
         "that was given; empty for a file given by itself). A \"/\" makes a folder, made when needed. The default "
         "is {folder}/{name}. A template that leaves the output folder (an absolute path, a \"..\" part), gives an "
         "empty name or holds a control character is refused before anything runs. An output name that is taken "
         "still gets (1), (2), ..."},
        {"--beside-source", "",
         "Instead of --output: each output goes into its source's own folder."},
        {"--help, -h", "", "Prints this summary of the options."},
        {"--", "", "Every argument after it is a file, even when it starts with a dash."},
    };
    return options;
}

const std::vector<const char*>& UsageNotes()
{
    // The doubled backslashes are C++ escapes only. A name's escape written here with two
    // backslashes and an n reaches the reader as one backslash and an n; in the manual Roff turns
    // that backslash into the roff sequence for a printed one. No roff escaping belongs in the
    // table itself, or it would be escaped a second time and show up in --help.
    static const std::vector<const char*> notes = {
        "Each output is named after its source with the preset's extension; an existing name, or one an earlier "
        "file of the batch got, gets (1), (2), ... so nothing is overwritten. Standard error shows a progress line "
        "per running file (\"[i/n] name\", percentage, elapsed and remaining time, converted and estimated size, "
        "refreshed every second; on a terminal one redrawn line per running file), then whether the file is done "
        "or failed, with the reason, and a summary.",
        "Ctrl-C, SIGTERM or SIGHUP stops every running conversion at once; their partial outputs are left in DIR, "
        "playable. A missing engine, a media library that cannot be loaded, or a missing ffmpeg is said once, and "
        "nothing is converted.",
        "Sources must be regular files; a FIFO, device or socket is refused at once. Relative paths are made "
        "absolute from the working folder. In every line the program prints, control characters and bytes that "
        "are not UTF-8 in names are shown escaped (\\n, \\t, \\r, \\e, \\xNN, a backslash as \\\\, and in "
        "--dry-run a quote as \\\").",
        "A preset file holds only encoder and format options: codecs, bitrates, quality and rate control, frame "
        "size and rate, pixel format, profile and level, key frames, B-frames, the encoders' presets, tunes and "
        "parameters, sound rate and channels, a container that is a file format, its flags and stream tags, "
        "leaving out the picture or the sound, and video and sound filters that read nothing but the frames and "
        "sound they are given. A file with anything else (inputs, outputs, devices, options or filters that open "
        "files, control characters), or made by a newer version, is refused with the reason, exit status 2.",
        "The conversion engine is the program cfengine in the data folder, $XDG_DATA_HOME/Brevonix Clipforge "
        "(~/.local/share/Brevonix Clipforge), where the window finds it too. When none is there, an installed "
        "clipforge-cli copies the cfengine installed beside it there; one started from its build folder uses the "
        "engine built beside it instead.",
    };
    return notes;
}

// The words "see above" in the first entry point at the note on the data folder. HelpText prints
// the notes before the environment; in the manual the order is that of the marker lines, so the
// page must place notes ahead of environment for the reference to hold.
const std::vector<UsageTerm>& UsageEnvironment()
{
    static const std::vector<UsageTerm> environment = {
        {"XDG_DATA_HOME", "Holds the data folder (see above); a relative path there is ignored."},
        {"XDG_CONFIG_HOME", "Holds the user's presets, in Brevonix Clipforge/presets; a relative path there is ignored."},
        {"CLIPFORGE_MEDIAINFO_LIBRARY", "The media library to open instead of libmediainfo.so.0."},
        {"CLIPFORGE_PROBE_WORKERS",
         "How many files are probed at once (a positive number); by default one per processor core."},
        {"CLIPFORGE_FFMPEG", "The ffmpeg program the engine runs instead of the one found on PATH."},
    };
    return environment;
}

// The codes are text, not taken from the constants: 0, 1 and 2 stand for kExitOk, kExitFailed and
// kExitUsage of cli/CliCommands.h and must be kept equal to them by hand. 130 follows the shells'
// convention of 128 plus the signal's number, 2 for SIGINT.
const std::vector<UsageTerm>& UsageExitStatuses()
{
    static const std::vector<UsageTerm> statuses = {
        {"0", "All files converted (files skipped by --skip-existing included), listed or probed; a --watch stopped."},
        {"1", "A file could not be handled, or nothing could be converted (no engine, media library or ffmpeg)."},
        {"2", "Bad command line or input; one line on standard error says why."},
        {"130", "Stopped by Ctrl-C, SIGTERM or SIGHUP."},
    };
    return statuses;
}

namespace {

// The limit includes the indent and counts bytes, so a character of several UTF-8 bytes would use
// up several columns.
constexpr std::size_t kColumns = 80;

// `text` wrapped to kColumns, its first line indented by `indent` spaces and the
// others by `hanging` (by default the same).
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t hanging = std::string::npos)
{
    // Reading word by word drops the original spacing: runs of blanks and line breaks become
    // single spaces, and text without a word gives an empty result with no line at all.
    std::istringstream words(text);
    std::string out, line, word;
    while (words >> word) {
        // The 1 is the space that would join the word to the line. With indent 2, the --watch form
        // reaches 79 columns at "SECONDS]"; the next word, "[--target-size", would make it 94, so
        // it starts a new line. The test for an empty line lets a word wider than the limit stand
        // on a line by itself instead of putting out a blank line before it.
        if (!line.empty() && indent + line.size() + 1 + word.size() > kColumns) {
            out += std::string(indent, ' ') + line + "\n";
            line.clear();
            // The switch comes after the first line is written, so only the lines that follow it
            // get the hanging indent. The value npos means none was given and must not reach the
            // arithmetic above.
            if (hanging != std::string::npos)
                indent = hanging;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // waiting here.
    if (!line.empty())
        out += std::string(indent, ' ') + line + "\n";
    return out;
}

// Running text for roff: backslashes and dashes escaped, options in bold.
std::string Roff(const std::string& text)
{
    // Plain roff may print a bare dash as a hyphen, which does not work when copied into a shell;
    // "\-" gives the minus sign that options are typed with. The result has no newline added, and
    // callers append their own.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An option counts only at the start of a word or right after an opening parenthesis, so
        // the dashes in "two-pass" stay ordinary text. The casts matter because the character
        // functions are undefined for negative values, which bytes above 127 are where char is
        // signed.
        const bool startsWord = i == 0 || std::isspace(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '(';
        // Two dashes need a lower-case letter after them to be taken for an option. The bound on i
        // + 2 comes first, so the letter is never read past the end; a lone "--" falls through to
        // the plain dash branch.
        if (c == '-' && startsWord && i + 2 < text.size() && text[i + 1] == '-' && std::islower(static_cast<unsigned char>(text[i + 2]))) {
            std::size_t end = i + 2;
            // The name runs over lower-case letters and dashes and stops at anything else, so in
            // "--dry-run," the comma stays outside the bold.
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            out += "\\fB";
            for (std::size_t k = i; k < end; ++k)
                out += text[k] == '-' ? "\\-" : std::string(1, text[k]);
            out += "\\fR";
            // The loop's own increment then lands on the first character after the name.
            i = end - 1;
        } else if (c == '\\') {
            // A raw backslash would start a roff escape and swallow the characters after it.
            out += "\\(rs";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // A line must not start with a control character.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out = "\\&" + out;
    // Only the first character needs this check as long as the text holds no newline, because roff
    // looks for requests at the start of an input line. The prefix "\&" prints nothing and has no
    // width.
    return out;
}

// A synopsis or an option's argument: options bold, placeholders italic.
std::string RoffSyntax(const std::string& syntax)
{
    // Characters collect in token until a separator ends it; flush then writes the token with its
    // font, and the separator follows in the regular font. "--probe [--streams] FILE..." becomes
    // bold --probe, a bracket, bold --streams, a bracket, italic FILE and three plain dots.
    std::string out;
    std::string token;
    auto flush = [&] {
        // Separators often stand side by side, as in " [" or "...", and must not leave empty font
        // changes behind. The check also makes reading token[0] below valid.
        if (token.empty())
            return;
        // The first letter decides for the whole token. In "DIR|--beside-source" the bar splits
        // the two, so DIR turns italic and the option bold.
        const bool placeholder = std::isupper(static_cast<unsigned char>(token[0]));
        std::string escaped;
        for (char c : token)
            escaped += c == '-' ? "\\-" : std::string(1, c);
        out += (placeholder ? "\\fI" : "\\fB") + escaped + "\\fR";
        token.clear();
    };
    for (char c : syntax) {
        if (c == ' ' || c == '[' || c == ']' || c == '|' || c == ',' || c == '.') {
            flush();
            out += c == ' ' ? std::string(" ") : std::string(1, c);
        } else {
            token += c;
        }
    }
    // Nothing follows the last token to end it, so without this call a syntax ending in a word,
    // such as "--jobs N", would lose that word.
    flush();
    return out;
}

std::string RoffTerms(const std::vector<UsageTerm>& terms)
{
    // In roff, .TP takes the next input line as the label and indents what comes after it. Every
    // entry is thus exactly three lines: the request, the term in bold, and its text.
    std::string out;
    for (const UsageTerm& term : terms)
        out += ".TP\n.B " + Roff(term.term) + "\n" + Roff(term.text) + "\n";
    return out;
}

}  // namespace

std::string HelpText()
{
    std::string text = "Usage:\n";
    // Later lines of a form are indented by 6 against 2 for the first, so a wrapped form is not
    // mistaken for a new one.
    for (const char* form : UsageForms())
        text += Wrapped(std::string("clipforge-cli ") + form, 2, 6);
    text += "\nOptions:\n";
    for (const UsageOption& option : UsageOptions()) {
        // The heading line is not wrapped, so names and argument stay together however long they
        // are; only the description below goes through Wrapped.
        text += "  " + std::string(option.names) + (*option.argument ? std::string(" ") + option.argument : "") + "\n";
        text += Wrapped(option.text, 6);
    }
    text += "\n";
    // Each note brings its own empty line after it, the last one included, which is why
    // "Environment:" below starts without a newline while "Exit status:" needs one.
    for (const char* note : UsageNotes())
        text += Wrapped(note, 0) + "\n";
    text += "Environment:\n";
    for (const UsageTerm& term : UsageEnvironment())
        text += "  " + std::string(term.term) + "\n" + Wrapped(term.text, 6);
    text += "\nExit status:\n";
    for (const UsageTerm& term : UsageExitStatuses())
        text += "  " + std::string(term.term) + "\n" + Wrapped(term.text, 6);
    return text;
}

std::string ManualPage(const std::string& page)
{
    // To roff, a line starting this way is a comment, so a page whose parts have not been filled
    // in still formats, just without them.
    static const std::string marker = ".\\\" usage: ";
    // Every line is written back with a newline, so a page whose last line lacks one gains it.
    std::istringstream lines(page);
    std::string out, line;
    while (std::getline(lines, line)) {
        // Comparing from position 0 also works on lines shorter than the marker, empty ones
        // included: they simply do not match and are copied as they are.
        if (line.compare(0, marker.size(), marker) != 0) {
            out += line + "\n";
            continue;
        }
        // The rest of the line must equal a part's name exactly; a trailing space or carriage
        // return already makes it an unknown part.
        const std::string part = line.substr(marker.size());
        if (part == "synopsis") {
            out += ".SH SYNOPSIS\n";
            bool first = true;
            for (const char* form : UsageForms()) {
                // The .br between forms keeps each on its own line, as roff would otherwise fill
                // them into one paragraph. None is needed before the first, which follows the
                // heading.
                out += (first ? "" : ".br\n") + std::string("\\fBclipforge\\-cli\\fR ") + RoffSyntax(form) + "\n";
                first = false;
            }
        } else if (part == "options") {
            out += ".SH OPTIONS\n";
            for (const UsageOption& option : UsageOptions())
                out += ".TP\n" + RoffSyntax(option.names) + (*option.argument ? " " + RoffSyntax(option.argument) : "") +
                       "\n" + Roff(option.text) + "\n";
        } else if (part == "notes") {
            out += ".SH NOTES\n";
            bool first = true;
            for (const char* note : UsageNotes()) {
                out += (first ? "" : ".PP\n") + Roff(note) + "\n";
                first = false;
            }
        } else if (part == "environment") {
            out += ".SH ENVIRONMENT\n" + RoffTerms(UsageEnvironment());
        } else if (part == "exit-status") {
            out += ".SH EXIT STATUS\n" + RoffTerms(UsageExitStatuses());
        } else {
            // One unknown name throws away everything gathered so far. The empty result is the
            // error signal: the generator in cli/ManualPage.cpp tests for it before it opens the
            // output, so a misspelt part leaves an existing manual untouched.
            return {};
        }
    }
    return out;
}

}  // namespace cli

/*
 * Rewrites '|'-separated dialog filters in Qt's notation and words the message for a file browser
 * that would not start.
 */
#include "platform/Shell.h"

#include <QCoreApplication>

namespace platform {
namespace {

// Empty parts are kept, so "a||" gives "a", "" and ""; QtFileFilter relies on them to find the
// end.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

}  // namespace

std::string QtFileFilter(const std::string& filter)
{
    // "Videos|*.avi|All Files|*.*||" gives six parts; the loop stops at index 4, which is empty. A
    // last description with no pattern part after it is dropped.
    const std::vector<std::string> parts = Split(filter, '|');
    std::string result;
    // Pairs up to the first empty description (the closing "||").
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2) {
        std::string patterns;
        for (std::string pattern : Split(parts[i + 1], ';')) {
            if (pattern.empty())
                continue;
            // "*.*" means every file; for Qt that is "*".
            if (pattern == "*.*")
                pattern = "*";
            patterns += (patterns.empty() ? "" : " ") + pattern;
        }
        result += (result.empty() ? "" : ";;") + parts[i] + " (" + patterns + ")";
    }
    return result;
}

std::string NoFileBrowserText(const std::string& folder)
{
    // The path is decoded from the local 8-bit encoding, and the translated text is returned in
    // it.
    return QCoreApplication::translate("Core", "No file manager could be started to show the folder %1.\nInstall one (any "
                                               "that opens folders from the desktop will do), or open the folder yourself.")
        .arg(QString::fromLocal8Bit(folder.c_str()))
        .toLocal8Bit()
        .toStdString();
}

}  // namespace platform

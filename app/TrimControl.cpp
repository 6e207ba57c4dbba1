/*
 * Turns a preview position into one end of a listed file's trim range. Both setters go through
 * Set, which checks the row, the file and the position, tries the new end on a copy of the range
 * and gives it to the list only once it is accepted, so a refusal leaves the row unchanged.
 */
#include "app/TrimControl.h"

#include "app/SourceListModel.h"
#include "base/CoreText.h"
#include "sources/Trim.h"

namespace {

std::string SelectOne()
{
    return CoreText(QT_TRANSLATE_NOOP("Core", "Select one file in the list first."));
}

}  // namespace

std::string TrimControl::SetStart(int row, const std::string& playing, double position)
{
    return Set(row, playing, position, true);
}

std::string TrimControl::SetEnd(int row, const std::string& playing, double position)
{
    return Set(row, playing, position, false);
}

std::string TrimControl::Clear(int row)
{
    if (row < 0 || row >= list.rowCount())
        return SelectOne();
    list.SetTrim(row, TrimRange());
    return {};
}

std::string TrimControl::Set(int row, const std::string& playing, double position, bool start)
{
    if (row < 0 || row >= list.rowCount())
        return SelectOne();
    const MediaFile& file = list.Files()[static_cast<size_t>(row)];
    if (!file.problem.empty())
        return CoreText(QT_TRANSLATE_NOOP("Core", "This file cannot be converted, so it has no part to choose."));
    // A position means something only in the file it was taken from, so the preview must have this
    // row's file loaded.
    if (playing != file.sourcePath || position < 0)
        return CoreText(QT_TRANSLATE_NOOP("Core", "Play the selected file in the preview and pause it where the part "
                                                  "should start or end, then choose again."));
    // The copy brings the other end along, so the two are judged together: with a start of 10
    // already set, an end of 25 is checked as 10 to 25.
    TrimRange trim = file.trim;
    (start ? trim.start : trim.end) = position;
    const double length = static_cast<double>(file.durationSeconds);
    if (const std::string refusal = TrimRefusal(trim, length); !refusal.empty())
        return CoreText(QT_TRANSLATE_NOOP("Core", "This part cannot be converted: ")) + refusal + ".";
    std::string note;
    // A note left by the clamping does not stop the range from being set; it only goes into the
    // returned text.
    trim = ClampTrim(trim, length, &note);
    list.SetTrim(row, trim);
    return note.empty() ? note : CoreText(QT_TRANSLATE_NOOP("Core", "Set, but ")) + note + ".";
}

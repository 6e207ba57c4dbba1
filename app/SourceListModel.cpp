/*
 * Presents the session's sources as a flat table of name, duration, estimated size and output
 * name. The session owns the files; the model itself keeps just the duration texts, one per source
 * in the same order, so rows must be added and removed through Append and removeRows to keep the
 * two in step. Estimates and output names are worked out on each request, and the change methods
 * merely tell the views which cells to ask for again.
 */
#include "app/SourceListModel.h"

#include <QApplication>
#include <QColor>
#include <QStyle>

#include "base/TimeSizeText.h"
#include "controls/Contrast.h"
#include "conversion/Session.h"
#include "sources/StreamSummary.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

}  // namespace

SourceListModel::SourceListModel(Session& session, QObject* parent) : QAbstractTableModel(parent), session(session)
{
}

const std::vector<MediaFile>& SourceListModel::Files() const { return session.Sources(); }

int SourceListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell of this table, and cells have no children, so the count is zero
    // there.
    return parent.isValid() ? 0 : static_cast<int>(Files().size());
}

int SourceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // A file with a problem answers the tooltip, icon and text colour roles in the block below;
    // its other roles fall through and are answered as for a sound file.
    const MediaFile& file = Files()[static_cast<std::size_t>(index.row())];
    // A file the probe already knows will not convert stays listed, marked, with why.
    if (!file.problem.empty()) {
        if (role == Qt::ToolTipRole)
            return QString::fromLatin1(kUnconvertibleTip) + Local(file.problem);
        if (role == Qt::DecorationRole && index.column() == NameColumn)
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        // Red as dark or as light as the list's ground needs for the text to be read.
        if (role == Qt::ForegroundRole)
            return skin::ReadableOn(QColor(kUnconvertibleColour), QApplication::palette().color(QPalette::Base));
    }
    // What the file holds beyond one plain picture and sound, and what of it the chosen
    // preset cannot keep.
    if (role == Qt::ToolTipRole) {
        std::string tip = sources::StreamSummary(file);
        const std::string leftOut = profiles::StreamsLeftOut(session.Profile().Selected(), file, session.Tracks());
        if (!leftOut.empty())
            tip += (tip.empty() ? "" : "\n") + leftOut;
        // An empty variant means no tooltip at all.
        return tip.empty() ? QVariant() : QVariant(QString::fromUtf8(tip.c_str()));
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NameColumn: return Local(file.sourcePath);
    case DurationColumn:
        // A trimmed file shows the part it converts.
        if (file.trim.IsSet())
            return QString::fromUtf8(TrimText(file.trim, static_cast<double>(file.durationSeconds)).c_str());
        // The text handed to Append, at the same index as the source in the session.
        return durations[static_cast<std::size_t>(index.row())];
    // Worked out when shown, so it always follows the profile chosen now.
    case EstimateColumn: return Local(FormatByteSize(session.Profile().EstimateOutputSize(file)));
    case OutputColumn: return Local(OutputName(static_cast<std::size_t>(index.row())));
    default: return QVariant();
    }
}

QVariant SourceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role == Qt::ToolTipRole && section == OutputColumn)
        return tr(kOutputTip);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn: return tr("Name");
    case DurationColumn: return tr("Duration");
    case EstimateColumn: return tr("Estimate Size");
    case OutputColumn: return tr("Output Name");
    default: return QVariant();
    }
}

std::string SourceListModel::OutputName(std::size_t row) const
{
    // Below the output folder its path from there; beside the source the whole path.
    const std::string path = session.PlannedOutput(row);
    // Brings the folder to exactly one trailing slash, so that "/out" and "/out//" both become
    // "/out/" and the root stays "/". With the slash, "/out/a/b.mp4" is shown as "a/b.mp4", while
    // "/output/b.mp4" does not match and keeps its whole path.
    std::string folder = session.Folders().outputFolder;
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    folder += '/';
    if (!session.Folders().besideSource && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return path;
}

bool SourceListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // Refuses a range that is empty or runs outside the list, before any view is told of a change.
    if (parent.isValid() || row < 0 || count < 1 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // The session's sources and the duration texts must both lose the same rows before
    // endRemoveRows, since views may read the model again from then on.
    session.RemoveSources(static_cast<size_t>(row), static_cast<size_t>(count));
    durations.erase(durations.begin() + row, durations.begin() + row + count);
    endRemoveRows();
    // The rows below have moved up: their counters changed.
    NamingChanged();
    return true;
}

void SourceListModel::Append(MediaFile file, const std::string& durationText)
{
    // The count before adding is the index of the new last row, which beginInsertRows has to be
    // told before the data changes.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    session.AddSource(std::move(file));
    durations.push_back(Local(durationText));
    endInsertRows();
}

void SourceListModel::SetTrim(int row, const TrimRange& trim)
{
    session.SetTrim(static_cast<size_t>(row), trim);
    // The trim decides both the duration shown and the estimate, so the range runs from one column
    // to the other.
    emit dataChanged(index(row, DurationColumn), index(row, EstimateColumn), {Qt::DisplayRole});
}

void SourceListModel::ProfileChanged()
{
    // With no rows the last index would be for row -1, which is not a valid cell to report.
    if (!Files().empty())
        emit dataChanged(index(0, EstimateColumn), index(rowCount() - 1, OutputColumn), {Qt::DisplayRole});
}

void SourceListModel::NamingChanged()
{
    if (!Files().empty())
        emit dataChanged(index(0, OutputColumn), index(rowCount() - 1, OutputColumn), {Qt::DisplayRole});
}

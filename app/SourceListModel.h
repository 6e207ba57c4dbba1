#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "sources/MediaFile.h"

class Session;

// The source list: one MediaFile per row, in the order the files were added, shown as
// the full path, the duration text and the estimated output size for the chosen profile.
class SourceListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, DurationColumn, EstimateColumn, OutputColumn, ColumnCount };
    // The output column's heading tip: its names are the batch's, but for the "(1)".
    static constexpr const char* kOutputTip =
        QT_TRANSLATE_NOOP("SourceListModel", "The name each file's output will get. When that name is taken as "
                                             "the file's conversion starts, \"(1)\", \"(2)\", ... is added.");
    // A row whose file the probe found unconvertible: a warning sign before its name, its
    // text in this colour (made lighter on a dark list), and this tooltip followed by the reason.
    static constexpr const char* kUnconvertibleTip = "This file cannot be converted: ";
    static constexpr unsigned kUnconvertibleColour = 0xA00000;

    // Shows `session`'s sources and their estimates for its chosen preset; the session
    // outlives the model, and its sources change only through the model.
    explicit SourceListModel(Session& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    void Append(MediaFile file, const std::string& durationText);
    const std::vector<MediaFile>& Files() const;
    // The part of row `row` to convert; its duration and estimate follow it.
    void SetTrim(int row, const TrimRange& trim);
    // The profile has changed: every estimate is shown anew.
    void ProfileChanged();
    // The output folder or the naming has changed: every output name is shown anew.
    void NamingChanged();

private:
    // The output row `row` would get, as the list shows it.
    std::string OutputName(std::size_t row) const;

    Session& session;
    std::vector<QString> durations;  // row k's duration text
};

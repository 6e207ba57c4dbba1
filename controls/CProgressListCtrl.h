#pragma once

#include <QHeaderView>
#include <QTableWidget>
#include <map>

#include "controls/CTextProgressCtrl.h"

class CProgressListCtrl;

// The list's column header: when a column divider is dragged, the bars follow.
class CAdvHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CAdvHeaderCtrl(CProgressListCtrl* list);
};

// A report list with a live progress bar over one cell of each row. The bars stay on
// their cells whatever moves the cells: scrolling (scroll bars, wheel, keys), resizing,
// moving, and column dividers dragged in the header. A screen reader reads each bar's
// percentage as its cell's text, and Tab passes through the list rather than its cells.
class CProgressListCtrl : public QTableWidget {
    Q_OBJECT
public:
    static constexpr int kBarColumn = 2;

    explicit CProgressListCtrl(QWidget* parent = nullptr);
    // Creates the bar of `row` (range 0..100, position 0); nothing when the row does not
    // exist or already has one.
    void CreateProgressBar(int row);
    // The bar of `row`, or null.
    CTextProgressCtrl* FindProgressBar(int row) const;
    void RepositionProgressBars();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::map<int, CTextProgressCtrl*> entries;  // children of the viewport, deleted with it
};

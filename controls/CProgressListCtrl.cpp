/*
 * Lays progress bar widgets over the cells of one table column and keeps them there. The bars are
 * children of the viewport, kept by row in entries, and are no part of the table's data. Each
 * scroll, resize or column drag therefore ends in RepositionProgressBars, which places them all
 * again.
 */
#include "controls/CProgressListCtrl.h"

CAdvHeaderCtrl::CAdvHeaderCtrl(CProgressListCtrl* list) : QHeaderView(Qt::Horizontal, list)
{
    setSectionsClickable(false);
    connect(this, &QHeaderView::sectionResized, list, &CProgressListCtrl::RepositionProgressBars);
}

CProgressListCtrl::CProgressListCtrl(QWidget* parent) : QTableWidget(parent)
{
    setHorizontalHeader(new CAdvHeaderCtrl(this));
    // Tab goes on to the next control instead of walking the cells.
    setTabKeyNavigation(false);
}

void CProgressListCtrl::CreateProgressBar(int row)
{
    if (row < 0 || row >= rowCount() || entries.count(row))
        return;
    auto* bar = new CTextProgressCtrl(viewport());
    bar->SetRange(0, 100);
    bar->SetPos(0);
    bar->setGeometry(visualRect(model()->index(row, kBarColumn)));
    bar->show();
    entries[row] = bar;
    // The cell under the bar keeps its text; a screen reader is told the bar's instead.
    auto speak = [this, row](const QString& text) {
        // Looked up at each change, since the item may have been replaced; a cell without an item
        // is skipped.
        if (QTableWidgetItem* cell = item(row, kBarColumn))
            cell->setData(Qt::AccessibleTextRole, text);
    };
    connect(bar, &CTextProgressCtrl::spokenTextChanged, this, speak);
    // SetRange told its text before anything was connected, so the first text is passed on by
    // hand.
    speak(bar->SpokenText());
}

CTextProgressCtrl* CProgressListCtrl::FindProgressBar(int row) const
{
    const auto entry = entries.find(row);
    return entry == entries.end() ? nullptr : entry->second;
}

void CProgressListCtrl::RepositionProgressBars()
{
    for (const auto& [row, bar] : entries)
        bar->setGeometry(visualRect(model()->index(row, kBarColumn)));
}

void CProgressListCtrl::scrollContentsBy(int dx, int dy)
{
    // The base class goes first: visualRect gives the new places only once the offsets have moved.
    QTableWidget::scrollContentsBy(dx, dy);
    RepositionProgressBars();
}

void CProgressListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    RepositionProgressBars();
}

/*
 * Lays child progress bars over the cells of one table column and keeps them there: scrolling, a
 * resize of the table and a resized header section all end in RepositionProgressBars, which places
 * the bars anew from their cells' rectangles.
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
}

void CProgressListCtrl::CreateProgressBar(int row)
{
    if (row < 0 || row >= rowCount() || entries.count(row))
        return;
    // A child of the viewport, because visualRect answers in viewport coordinates and setGeometry
    // can then take the result unchanged.
    auto* bar = new CTextProgressCtrl(viewport());
    bar->SetRange(0, 100);
    bar->SetPos(0);
    bar->setGeometry(visualRect(model()->index(row, kBarColumn)));
    bar->show();
    entries[row] = bar;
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
    // The base class scrolls first, so that visualRect already reports the new cell positions.
    QTableWidget::scrollContentsBy(dx, dy);
    RepositionProgressBars();
}

void CProgressListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    RepositionProgressBars();
}

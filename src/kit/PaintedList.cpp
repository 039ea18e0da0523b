/*
 * Applies the shared look of painted lists and maps scroll positions and content heights to rows.
 */
#include "kit/PaintedList.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {
const char* const kScrollBarStyle =
    "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
    "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18); border-radius: 3px; min-height: 28px; }"
    "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.3); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";
}  // namespace

namespace PaintedList {

void setUp(QAbstractScrollArea* list)
{
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    list->viewport()->setMouseTracking(true);
    // The list paints rows, not every pixel: it claims no background, so the screen is painted
    // beneath it on every frame and nothing stale shows between or below the rows.
    list->viewport()->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
}

void setContentHeight(QAbstractScrollArea* list, double height, double step)
{
    const int page = list->viewport()->height();
    QScrollBar* bar = list->verticalScrollBar();
    // The range is the content height minus one page: content 1000.3 tall in a 400 viewport gives
    // 0 to 601, and content shorter than the page gives a range of 0.
    bar->setRange(0, std::max(0, static_cast<int>(std::ceil(height)) - page));
    bar->setPageStep(page);
    // Fractional or zero steps become at least 1.
    bar->setSingleStep(std::max(1, static_cast<int>(step)));
}

size_t indexAt(const std::vector<double>& tops, double y)
{
    // upper_bound finds the first top past y, and the row is the one before it. With tops 0, 40
    // and 100, y 50 gives row 1, y 100 gives row 2 and y -5 gives 0. An empty vector also gives 0.
    const auto it = std::upper_bound(tops.begin(), tops.end(), y);
    return it == tops.begin() ? 0 : static_cast<size_t>(it - tops.begin() - 1);
}

}  // namespace PaintedList

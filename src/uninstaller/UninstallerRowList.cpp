/*
 * Lays rows at a fixed pitch of rowHeight() plus spacing, starting below the top inset and shifted
 * up by the vertical scroll bar's value. refresh sets the scroll range from the total content
 * height and must be called when the rows change; resizes call it as well. Painting starts at the
 * first row whose slot reaches the top of the view and stops once a row begins below it. A left
 * press records its row, and the release calls rowClicked only if it lands on that same row.
 */
#include "uninstaller/UninstallerRowList.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

UninstallerRowList::UninstallerRowList(Insets insets, QWidget* parent) : QAbstractScrollArea(parent), m_insets(insets)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QRectF UninstallerRowList::rowRect(size_t index) const
{
    // With top 8, row height 40, spacing 4 and no scroll, row 2 starts at 8 + 2 × 44 = 96.
    const double y = m_insets.top + index * (rowHeight() + m_insets.spacing) - verticalScrollBar()->value();
    return {m_insets.side, y, std::max(0.0, viewport()->width() - 2 * m_insets.side), rowHeight()};
}

void UninstallerRowList::refresh()
{
    const size_t n = rowCount();
    // With no rows the content height is 0, so the range is empty. With 3 rows of 40, top 8,
    // spacing 4 and bottom 8, it is 8 + 120 + 8 + 8 = 144.
    const double content = n == 0 ? 0 : m_insets.top + n * rowHeight() + (n - 1) * m_insets.spacing + m_insets.bottom;
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(static_cast<int>(rowHeight()));
    // The maximum is the part of the content that does not fit in the page, never below 0.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - page));
    viewport()->update();
}

std::optional<size_t> UninstallerRowList::rowAt(const QPointF& pos) const
{
    const double y = pos.y() + verticalScrollBar()->value() - m_insets.top;
    if (y < 0) return std::nullopt;
    // A point in the spacing below a row maps to that row's index; the rowRect check then rejects
    // it, and it also rejects points in the side insets.
    const auto index = static_cast<size_t>(y / (rowHeight() + m_insets.spacing));
    if (index >= rowCount() || !rowRect(index).contains(pos)) return std::nullopt;
    return index;
}

bool UninstallerRowList::takesPress(size_t, const QPointF&) const { return true; }

void UninstallerRowList::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const double step = rowHeight() + m_insets.spacing;
    // Rows scrolled fully above the view are skipped without being painted.
    const auto first = static_cast<size_t>(std::max(0.0, (verticalScrollBar()->value() - m_insets.top) / step));
    for (size_t i = first; i < rowCount(); ++i) {
        const QRectF row = rowRect(i);
        // Once a row starts below the viewport, every later row does too.
        if (row.top() > viewport()->height()) break;
        paintRow(p, i, row);
    }
}

void UninstallerRowList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The page and range depend on the viewport's height, so each resize recomputes them.
    refresh();
}

void UninstallerRowList::mousePressEvent(QMouseEvent* e)
{
    // Every press clears the old one, so a press with another button, or one off any row, leaves
    // nothing for the release to click.
    m_pressed.reset();
    if (e->button() != Qt::LeftButton) return;
    if (const auto row = rowAt(e->position()); row && takesPress(*row, e->position())) m_pressed = row;
}

void UninstallerRowList::mouseReleaseEvent(QMouseEvent* e)
{
    const std::optional<size_t> pressed = std::exchange(m_pressed, std::nullopt);
    // The press is consumed whatever happens. A release with another button, over another row,
    // over a gap or where takesPress now says no gives no click.
    if (!pressed || e->button() != Qt::LeftButton || rowAt(e->position()) != pressed || !takesPress(*pressed, e->position()))
        return;
    rowClicked(*pressed);
}

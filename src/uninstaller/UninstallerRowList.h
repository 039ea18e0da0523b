// A scrolling column of painted rows of one height, of which only those in view are drawn: the
// base of the uninstaller's application list and leftover list. A subclass says how many rows
// there are and paints one; a press released on the row it began on is a click.
#pragma once

#include <QAbstractScrollArea>
#include <QRectF>
#include <optional>

class UninstallerRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Insets {
        double top, side, bottom, spacing;
    };
    UninstallerRowList(Insets insets, QWidget* parent);

    // In viewport coordinates.
    QRectF rowRect(size_t index) const;
    // Follows a change of the rows (their number, their look).
    void refresh();

protected:
    virtual size_t rowCount() const = 0;
    virtual double rowHeight() const = 0;
    virtual void paintRow(QPainter& painter, size_t index, const QRectF& rect) const = 0;
    // Whether a press at `pos` on row `index` may become a click (all of the row by default).
    virtual bool takesPress(size_t index, const QPointF& pos) const;
    virtual void rowClicked(size_t index) = 0;

    std::optional<size_t> rowAt(const QPointF& pos) const;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    Insets m_insets;
    std::optional<size_t> m_pressed;
};

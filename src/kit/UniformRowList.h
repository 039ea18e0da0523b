// The frame of a painted list whose rows share one height and sit a fixed step apart, each row
// known by an id: where a row lies and which row a point is on, the scroll range, the hovered row
// easing in (0.12 s ease-in-out) while the one before eases out, a click that counts only when
// press and release land on the same part of the same row, and a tooltip per part. Subclasses
// count the rows, name their parts, act on a click and paint the rows (only those in view). The
// subclass also sets the scroll area up (frame, scroll bar, background).
#pragma once

#include <QAbstractScrollArea>
#include <QUuid>
#include <map>
#include <optional>
#include <utility>

class AnimatedValue;

class UniformRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Metrics {
        double rowHeight;
        double rowSpacing;
        double padH, padV;  // around the rows
        double scrollStep;  // of the scroll bar's arrows and the wheel
    };

    virtual int rowCount() const = 0;
    // A row's rectangle in the viewport's coordinates, where it rests.
    QRectF rowRect(int index) const;
    // The row under a viewport point; -1 in the gaps and margins.
    int rowAt(const QPointF& pos) const;
    double contentHeight() const;

    const std::optional<QUuid>& hoveredItem() const { return hovered_; }
    // Moves the hover; also used to show a hovered row in pictures.
    void setHoveredItem(const std::optional<QUuid>& id);
    // How far the hover has come in on a row (0 … 1).
    double hoverPresence(const QUuid& id) const;

protected:
    // `toolTips`: the text shown over each part that has one.
    UniformRowList(const Metrics& metrics, std::map<int, QString> toolTips, QWidget* parent);

    const Metrics& metrics() const { return metrics_; }
    double stride() const { return metrics_.rowHeight + metrics_.rowSpacing; }
    // A row's top in the content's coordinates.
    double rowTop(int index) const { return metrics_.padV + index * stride(); }
    // The first and last rows in view, where they rest; first > last when there are none.
    std::pair<int, int> rowsInView() const;
    // After the rows changed: the scroll range, a hover under a pointer that stayed put, a repaint.
    void rowsChanged();

    virtual QUuid rowId(int index) const = 0;
    // The part of row `index`, drawn at `rect`, under `pos`; 0 for none.
    virtual int partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const = 0;
    // A click that pressed and released on the same part of the same row.
    virtual void partClicked(int index, int part) = 0;
    // The pointer came over a row (none: it left the rows); the list's own hover unless overridden.
    virtual void pointerOver(const std::optional<QUuid>& id) { setHoveredItem(id); }

    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    // The pointer's moves, clicks, leaving and tooltips over the rows.
    bool viewportEvent(QEvent*) override;

private:
    void updateScrollRange();
    void hoverAt(const QPointF& pos);
    void rehover();
    int partUnder(const QPointF& pos, int* index) const;
    void press(const QMouseEvent& e);
    void release(const QMouseEvent& e);

    Metrics metrics_;
    std::map<int, QString> toolTips_;
    std::optional<QUuid> hovered_;
    std::optional<QUuid> leaving_;  // the previously hovered row while its hover fades out
    AnimatedValue* hoverIn_;
    AnimatedValue* hoverOut_;
    // The press that a release completes.
    std::optional<QUuid> pressedRow_;
    int pressedPart_ = 0;
};

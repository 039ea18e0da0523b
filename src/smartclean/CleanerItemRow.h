// One item of the Smart Clean detail pane's list: its check box, file or folder tile, name, a bar
// of its size against the category's largest item, and the size; a menu reveals it or flips its
// selection. It writes nothing but the item's selection. The pane's list owns a few of these and
// hands them whichever items are in view (setItem), so a category of any length costs the rows on
// screen only. Main thread.
#pragma once

#include "smartclean/CleanerItem.h"

#include <QColor>
#include <QMetaObject>
#include <QWidget>
#include <functional>

class QMenu;

class CleanerItemRow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRevealTitle = QStringLiteral("Reveal in Finder");
    static inline const QString kSelectTitle = QStringLiteral("Select");
    static inline const QString kDeselectTitle = QStringLiteral("Deselect");
    static constexpr double kPadH = 12, kPadV = 7, kSpacing = 10, kBox = 20, kTile = 30, kBarWidth = 80, kBarHeight = 6,
                            kSizeWidth = 70, kMinimumFill = 2;

    CleanerItemRow(CleanerItemPtr item, QColor categoryColor, uint64_t maxSize, std::function<void()> onToggle,
                   QWidget* parent = nullptr);

    // Shows another item (the list's rows follow the scrolling).
    void setItem(CleanerItemPtr item, QColor categoryColor, uint64_t maxSize);
    const CleanerItemPtr& item() const { return item_; }

    static double height();
    // The width of the bar's fill for an item of `size` when `maxSize` fills the bar.
    static double fillWidth(uint64_t size, uint64_t maxSize);

    // Flips the item's selection, then tells the owner; nothing while locked.
    void toggle();
    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }
    // The row's menu: reveal, a divider, then select or deselect as the item stands.
    QMenu* makeMenu(QWidget* parent);

    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    // Geometry in the row, for hits and tests.
    QRectF checkboxRect() const;
    QRectF barRect() const;
    QRectF fillRect() const;
    // The name as drawn, shortened in the middle when it does not fit.
    QString shownName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    double nameLeft() const;
    double nameWidth() const;

    CleanerItemPtr item_;
    QColor color_;
    uint64_t maxSize_;
    std::function<void()> onToggle_;
    QMetaObject::Connection watch_;
    bool hovered_ = false;
    bool pressedBox_ = false;
    bool locked_ = false;
};

// One navigation row of the sidebar: the module's icon tile and title, a pulsing dot while the
// module works in the background, a selection dot while it is selected. Hover and selection changes
// animate (ease-out 0.15 s, spring 0.3/0.7); the selected look wins over the hovered one.
#pragma once

#include "foundation/AppMode.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class AnimatedValue;
#include "kit/PulsingDot.h"

class SidebarModeButton : public QWidget {
    Q_OBJECT
public:
    SidebarModeButton(AppMode mode, QColor accent, QWidget* parent = nullptr);

    AppMode mode() const { return mode_; }
    void setSelected(bool selected);
    void setHovered(bool hovered);
    void setHasActivity(bool activity);
    bool isSelected() const { return selected_; }
    bool isHovered() const { return hovered_; }
    // What the row shows at its trailing edge: the activity light only when not selected.
    bool showsActivityDot() const { return hasActivity_ && !selected_; }
    bool showsSelectionDot() const { return selected_; }

    QSize sizeHint() const override { return {196, 46}; }

signals:
    void clicked(AppMode mode);
    void hoverChanged(AppMode mode, bool hovered);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void updateTrailing();

    AppMode mode_;
    QColor accent_;
    bool selected_ = false;
    bool hovered_ = false;
    bool hasActivity_ = false;
    bool pressed_ = false;
    AnimatedValue* selection_;  // 0 → 1
    AnimatedValue* hover_;      // 0 → 1
    AnimatedValue* selectionDot_;
    AnimatedValue* activityPresence_;
    QPointer<PulsingDot> activityDot_;
};

// A small tinted capsule button with a symbol; while its work runs (the caller sets isBusy) it
// shows the mini spinner and busyLabel over a fainter fill and ignores clicks. Owned by the
// screen that places it.
#pragma once

#include "kit/CapsuleLabelButton.h"

#include <functional>

class CapsuleActionButton : public CapsuleLabelButton {
    Q_OBJECT
public:
    CapsuleActionButton(const QString& label, const QString& icon, const QString& busyLabel, const QColor& color,
                        bool isBusy, std::function<void()> action, QWidget* parent = nullptr);

    void setAction(std::function<void()> action) { action_ = std::move(action); }

private:
    std::function<void()> action_;
};

// The one confirmation a screen shows at a time: made on the first ask while none is open, shown
// over the screen, and taken down on close. A member of the screen that parents the overlay.
#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>

template <class Overlay>
class OverlaySlot {
public:
    bool isOpen() const { return !overlay_.isNull(); }
    Overlay* get() const { return overlay_.data(); }

    // Builds the overlay from `args` (the screen its parent among them) unless one is open.
    template <class... Args>
    void open(Args&&... args)
    {
        if (isOpen()) return;
        overlay_ = new Overlay(std::forward<Args>(args)...);
        overlay_->show();
        overlay_->raise();
    }

    void close()
    {
        if (!overlay_) return;
        overlay_->hide();
        overlay_->deleteLater();  // its own button may be what closes it
        overlay_ = nullptr;
    }

    // Keeps it above what the screen raised last (a toast).
    void raise() const
    {
        if (overlay_) overlay_->raise();
    }

private:
    QPointer<Overlay> overlay_;
};

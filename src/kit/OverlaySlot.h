// The one confirmation a screen shows at a time: made on the first ask while none is open, shown
// over the screen, and taken down on close. A member of the screen that parents the overlay.
#pragma once

#include <QPointer>
#include <QWidget>

template <class Overlay>
class OverlaySlot {
public:
    bool isOpen() const { return !overlay_.isNull(); }
    Overlay* get() const { return overlay_.data(); }

    // `make` builds the overlay, parented to the screen; it is not called while one is open.
    template <class Make>
    void open(Make&& make)
    {
        if (isOpen()) return;
        overlay_ = make();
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

// What a shown window repaints and what it shows, for tests of motions that repaint only part of
// it: the region the paint events covered since the last look (in the window's coordinates), and
// how many pixels of the window's backing store differ from a full rendering of the window. A part
// a frame should have repainted and did not shows as a difference there.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

class RepaintWatch : public QObject {
public:
    explicit RepaintWatch(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~RepaintWatch() override { qApp->removeEventFilter(this); }

    // The region painted since the last call.
    QRegion take()
    {
        QRegion painted;
        std::swap(painted, painted_);
        return painted;
    }

    // Pixels whose colour in the backing store differs by more than 1 in a channel from the
    // window's own full rendering.
    int differingPixels() const
    {
        const QImage shown = window_->screen()->grabWindow(window_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage full = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (shown.size() != full.size()) return std::max(1, full.width() * full.height());
        int differing = 0;
        for (int y = 0; y < full.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(full.constScanLine(y));
            for (int x = 0; x < full.width(); ++x)
                if (std::abs(qRed(a[x]) - qRed(b[x])) > 1 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 1 ||
                    std::abs(qBlue(a[x]) - qBlue(b[x])) > 1)
                    ++differing;
        }
        return differing;
    }

    static double area(const QRegion& region)
    {
        double total = 0;
        for (const QRect& r : region) total += double(r.width()) * r.height();
        return total;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->window() == window_)
                painted_ += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(window_, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget* window_;
    QRegion painted_;
};

/*
 * Draws one picture as a rounded, cropped square and fetches the picture off the main thread. The
 * first show, or a new path while visible, calls load(), which queues a decode on the shared pool
 * at lowered thread priority and hands the image back through MainThread::offMain. An answer for a
 * path that is no longer current is dropped. `started_` keeps showEvent from queuing a second
 * decode for the same path, and `loading_` stays true until a matching answer arrives.
 */
#include "similarphotos/PhotoThumbnail.h"

#include "foundation/ColorPalette.h"
#include "foundation/MainThread.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "platform/ImageSource.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <cmath>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr double kRadius = 6;
constexpr int kDecodeNiceness = 10;  // below the print pass and the window
const QString kPlaceholderSymbol = QStringLiteral("photo");
}  // namespace

PhotoThumbnail::PhotoThumbnail(std::string path, double side, QWidget* parent, std::optional<FileIdentity> identity)
    : QWidget(parent), path_(std::move(path)), identity_(identity), side_(side)
{
    // Rounds up so a fractional side still fits the whole square: a side of 96.5 gives a 97-pixel
    // widget.
    setFixedSize(static_cast<int>(std::ceil(side_)), static_cast<int>(std::ceil(side_)));
    // Presses on the picture go to the parent widget, so the tile holding this thumbnail handles
    // the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QThreadPool& PhotoThumbnail::decodePool()
{
    // Built once on the first call and never deleted, so every thumbnail shares the same pool.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At least two threads: an ideal count of 8 gives 4, and an ideal count of 2 still gives
        // 2.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        // Decodes still queued at quit are dropped; running ones end before the readers go.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, p, [p] {
                p->clear();
                p->waitForDone();
            });
        return p;
    }();
    return *pool;
}

// Rounded to the nearest pixel: a side of 96 gives 192, and 96.3 gives lround(192.6) = 193.
int PhotoThumbnail::maxPixel() const { return static_cast<int>(std::lround(2 * side_)); }

QSize PhotoThumbnail::sizeHint() const { return size(); }

void PhotoThumbnail::setOpacity(double opacity)
{
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void PhotoThumbnail::setPath(std::string path, std::optional<FileIdentity> identity)
{
    // With the same path and identity, the current image and any decode under way are kept.
    if (path == path_ && identity == identity_) return;
    path_ = std::move(path);
    identity_ = identity;
    // With started_ cleared, a thumbnail hidden now decodes when it is next shown.
    started_ = false;
    if (isVisible()) load();
}

void PhotoThumbnail::showEvent(QShowEvent*)
{
    if (!started_) load();
}

void PhotoThumbnail::load()
{
    // Set before queuing so that a showEvent during the decode does not queue it again.
    started_ = true;
    loading_ = true;
    // Copied by value, because the worker runs on another thread while path_ and identity_ may
    // change.
    const std::string requested = path_;
    const std::optional<FileIdentity> identity = identity_;
    const int maxPixel = this->maxPixel();
    // Handed to the thumbnail: when it goes, its answer goes with it.
    MainThread::offMain(
        decodePool(), this,
        [requested, identity, maxPixel] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kDecodeNiceness);
            // Points into the lambda's own copy of the identity, or passes null when there is
            // none.
            return ImageSource::decode(requested, maxPixel, identity ? &*identity : nullptr);
        },
        [this, requested](QImage image) {
            if (requested != path_) return;  // an older path's late answer
            image_ = std::move(image);
            // Only a matching answer clears loading_.
            loading_ = false;
            update();
            emit loaded();
        });
}

void PhotoThumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity_);
    const QRectF square(0, 0, side_, side_);
    const QPainterPath shape = Shapes::continuousRoundedRect(square, kRadius);
    p.fillPath(shape, SystemColors::opacity(Qt::white, 0.04));
    // A null image means no answer yet, or a decode that failed; the symbol is drawn at 30 % of
    // the side.
    if (image_.isNull()) {
        Symbols::paint(p, square.center(), kPlaceholderSymbol, side_ * 0.3, SystemColors::opacity(ColorPalette::subtleText(), 0.3));
        return;
    }
    // Fill the square, keeping the aspect: the longer side overflows and is cut off.
    const double scale = std::max(side_ / image_.width(), side_ / image_.height());
    // For side 96 and a 192×128 image, scale = max(0.5, 0.75) = 0.75, so the image is drawn 144×96
    // at x = −24, which cuts 24 px from each side.
    const QSizeF drawn(image_.width() * scale, image_.height() * scale);
    const QRectF target((side_ - drawn.width()) / 2, (side_ - drawn.height()) / 2, drawn.width(), drawn.height());
    // The clip is set after the background fill, so only the image is clipped to the rounded
    // shape.
    p.setClipPath(shape);
    p.drawImage(target, image_);
}

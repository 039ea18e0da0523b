// Pages of the Similar Photos screen over a service of its own: drawn pictures (no photographs) in
// a temporary folder, found and grouped by the real descriptor, with the user's quarantine, cache
// and settings pointed at the temporary folder too.
#include "ScreenshotPages.h"

#include "kit/ScanningPulseView.h"
#include "platform/ImageDescriptorPrinter.h"
#include "quarantine/QuarantineService.h"
#include "similarphotos/PhotoThumbnail.h"
#include "similarphotos/SimilarPhotoGroupCard.h"
#include "similarphotos/SimilarPhotoTile.h"
#include "similarphotos/SimilarPhotosResultsList.h"
#include "similarphotos/SimilarPhotosService.h"
#include "similarphotos/SimilarPhotosView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QLinearGradient>
#include <QDir>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <memory>

namespace {
const QSize kContentSize(980, 722);

// Holds compute() until released, so a scan stays under way while the picture is taken.
class HeldPrinter final : public FeaturePrinter {
public:
    int64_t revision() const override { return real_.revision(); }
    // Each call takes a permit and puts it straight back. While the gate has no permits, every
    // scanning thread blocks here. Once permits are released, callers pass one after another
    // without using them up, so a single release opens the gate for good.
    std::optional<FeaturePrint> compute(const std::string& path, const FileIdentity* expected) const override
    {
        gate.acquire();
        gate.release();
        return real_.compute(path, expected);
    }
    std::optional<float> distance(const FeaturePrint& a, const FeaturePrint& b) const override { return real_.distance(a, b); }
    std::optional<bool> isWithin(const FeaturePrint& a, const FeaturePrint& b, float t) const override { return real_.isWithin(a, b, t); }
    // It starts with zero permits, so compute() blocks until something releases. It is mutable
    // because compute() is const.
    mutable QSemaphore gate{0};

private:
    ImageDescriptorPrinter real_;
};

// Shared by every page in this file through fixture(). service() replaces its members on each
// call, so only the latest page's folder, quarantine and service are kept.
struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QuarantineService> store;
    std::shared_ptr<HeldPrinter> held;
    std::unique_ptr<SimilarPhotosService> service;
    // The destructor body runs before any member is destroyed. Opening the gate at exit therefore
    // lets any compute() still blocked return while the service, printer, quarantine and folder
    // all still exist.
    ~Fixture()
    {
        if (held) held->gate.release(1000);
    }
};
Fixture& fixture()
{
    // Built on the first call and destroyed at process exit, which is when the destructor above
    // opens the gate.
    static Fixture f;
    return f;
}

// A drawn scene: sky, a sun and hills in the given colours.
QImage scene(QSize size, QColor sky, QColor sun, QColor hills, double sunX)
{
    // No fill is needed, because the gradient below covers the whole rectangle.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, sky.lighter(140));
    g.setColorAt(1, sky);
    p.fillRect(image.rect(), g);
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    // The sun's radius is 12% of the height. For 4000×3000 that gives r = 360, centred at
    // (sunX·4000, 900); for the sunset scene (sunX 0.7) that is (2800, 900).
    const double r = size.height() * 0.12;
    p.drawEllipse(QPointF(size.width() * sunX, size.height() * 0.3), r, r);
    QPainterPath path;
    path.moveTo(0, size.height());
    // The hill line has 21 points across the width, each at 0.62 ± 0.1 of the height. The phase
    // depends on sunX, so each scene's hills differ. For example, at x = 0 with sunX 0.5, sin(3) ≈
    // 0.141, giving a y of about 0.634·H.
    for (int x = 0; x <= 20; ++x)
        path.lineTo(size.width() * x / 20.0, size.height() * (0.62 + 0.1 * std::sin(x * 0.9 + sunX * 6)));
    // Closing down to the bottom-right corner makes the filled path cover everything below the
    // curve.
    path.lineTo(size.width(), size.height());
    p.setBrush(hills);
    p.drawPath(path);
    return image;
}

// QImageWriter picks the format from the extension (.jpg here). A failed write is not reported.
void save(const QImage& image, const QString& path, int quality)
{
    QImageWriter writer(path);
    writer.setQuality(quality);
    writer.write(image);
}

// Three scenes with copies: resized, re-encoded and slightly brighter ones.
QString drawPictures(const QString& folder)
{
    const struct {
        const char* name;
        QColor sky, sun, hills;
        double sunX;
    } scenes[] = {{"Sunset", QColor(240, 120, 60), QColor(255, 230, 120), QColor(60, 30, 50), 0.7},
                  {"Lake", QColor(40, 110, 200), QColor(255, 255, 220), QColor(30, 90, 60), 0.25},
                  {"Dunes", QColor(200, 170, 110), QColor(255, 250, 240), QColor(150, 100, 50), 0.5}};
    const QString pictures = folder + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    // copies counts 4, 3, 2 across the three scenes. The first scene gets four files (original,
    // small, copy, web), the second three (no web) and the third two (original and small), so nine
    // pictures in all.
    int copies = 4;
    for (const auto& s : scenes) {
        const QImage big = scene(QSize(4000, 3000), s.sky, s.sun, s.hills, s.sunX);
        save(big, pictures + QStringLiteral("/%1.jpg").arg(QLatin1String(s.name)), 95);
        save(big.scaled(2000, 1500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
             pictures + QStringLiteral("/%1 (small).jpg").arg(QLatin1String(s.name)), 90);
        // Same size as the original, only re-encoded at a lower quality.
        if (copies >= 3) save(big, pictures + QStringLiteral("/%1 copy.jpg").arg(QLatin1String(s.name)), 70);
        if (copies >= 4)
            save(big.scaled(1200, 900, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                 pictures + QStringLiteral("/%1 (web).jpg").arg(QLatin1String(s.name)), 80);
        --copies;
    }
    return pictures;
}

// Pumps events for up to 20 ms per round, then sleeps 5 ms. It gives up silently after 20 s, so
// the caller cannot tell a timeout from success.
void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

SimilarPhotosService& service(bool held)
{
    Fixture& f = fixture();
    f.dir = std::make_unique<QTemporaryDir>();
    const QString root = f.dir->path();
    // HOME and the XDG folders are pointed into the new temporary folder before the quarantine and
    // service are built. Anything they read or write through those locations then lands there.
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    f.store = std::make_unique<QuarantineService>((root + QStringLiteral("/quarantine")).toStdString());
    std::shared_ptr<FeaturePrinter> printer;
    // Only the held case keeps the printer in the fixture, so the scanning page and the fixture's
    // destructor can open its gate. The service sees it only as a FeaturePrinter.
    if (held) printer = f.held = std::make_shared<HeldPrinter>();
    else printer = std::make_shared<ImageDescriptorPrinter>();
    f.service = std::make_unique<SimilarPhotosService>(*f.store, printer);
    return *f.service;
}

// A service whose groups come from two scans of the drawn pictures (the second from the cache).
SimilarPhotosService& serviceWithGroups()
{
    SimilarPhotosService& s = service(false);
    const std::string pictures = drawPictures(fixture().dir->path()).toStdString();
    // The first scan computes the prints and the second finds them in the cache. Each scan
    // finishes before the next one starts.
    for (int i = 0; i < 2; ++i) {
        s.scan(SimilarPhotosService::Sensitivity::balanced, std::vector<std::string>{pictures});
        waitFor([&] { return !s.isScanning(); });
    }
    return s;
}

// Lays the page out at its size and waits until every thumbnail on show has decoded.
SimilarPhotosView* settled(SimilarPhotosView* view)
{
    view->resize(kContentSize);
    view->show();
    waitFor([&] {
        // The thumbnails are looked up again on every round, because they may be created only
        // after layout.
        const auto thumbnails = view->findChildren<PhotoThumbnail*>();
        return std::none_of(thumbnails.begin(), thumbnails.end(), [](PhotoThumbnail* t) { return t->isLoading(); });
    });
    return view;
}

// The groups with the second photo of the first group selected.
SimilarPhotosView* groupsPage()
{
    auto* view = new SimilarPhotosView(serviceWithGroups(), false);
    const auto& groups = fixture().service->groups();
    // Selects only when a first group with a second photo exists. Otherwise the page shows the
    // groups with nothing selected.
    if (!groups.empty() && groups[0].photos.size() > 1) view->toggle(groups[0].photos[1].path);
    return settled(view);
}
}  // namespace

SCREENSHOT_PAGE("similar-photos-scanning", "Similar Photos while the prints are made", kContentSize, [] {
    // Passing true means every compute() blocks on the gate, so the scan cannot get past
    // analysing.
    SimilarPhotosService& s = service(true);
    const std::string pictures = drawPictures(fixture().dir->path()).toStdString();
    s.scan(SimilarPhotosService::Sensitivity::balanced, std::vector<std::string>{pictures});
    // Waits until the progress text reads "Analyzing …". With the gate shut, the scan stays there.
    waitFor([&] { return s.scanProgress().startsWith(QStringLiteral("Analyzing ")); });
    auto* view = new SimilarPhotosView(s, false);
    // Pins the pulse animation at one phase, so every run draws the same picture.
    view->scanningView()->freezeAt(0.6);
    // The held scan ends with the page, while the image readers still exist.
    QObject::connect(view, &QObject::destroyed, [] {
        // The gate opens before the service is reset, so no compute() call is still blocked when
        // the service goes.
        fixture().held->gate.release(1000);
        fixture().service.reset();
    });
    return view;
});

SCREENSHOT_PAGE("similar-photos-empty", "Similar Photos after a search that found no groups", kContentSize,
                [] { return new SimilarPhotosView(service(false), false); });

SCREENSHOT_PAGE("similar-photos-groups", "Three groups, one copy selected, prints reused from the cache", kContentSize,
                [] { return groupsPage(); });

SCREENSHOT_PAGE("similar-photos-confirm", "The confirmation over the groups, after Keep Best Everywhere", kContentSize, [] {
    SimilarPhotosView* view = groupsPage();
    // Selecting through keepBestEverywhere() first gives the confirmation something to confirm.
    view->keepBestEverywhere();
    view->setShowConfirm(true);
    return view;
});

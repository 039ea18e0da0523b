/*
 * Maps the platform's symbol names to SVG icon resources and turns them into tinted pixmaps,
 * painted symbols and QIcons. A name goes through the table to a resource path, then through a
 * per-file renderer map to an SVG render. That render is tinted by filling its alpha with one
 * colour and cached as a pixmap keyed by name, size, colour and device pixel ratio. paint,
 * paintGradient and SymbolEngine draw from that cache, while OutlinedSymbolEngine calls render
 * directly. An unmapped name or an SVG that fails to load draws the fallback cross instead.
 */
#include "kit/Symbols.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <memory>

namespace Symbols {

namespace {
// Symbol name -> icon file (without ".svg"); "-fill" files are the filled weight.
const QHash<QString, QString>& table()
{
    // Built once on first use. Several names share one file ("eye.circle.fill" and "eye.fill" both
    // give "eye-fill", and "app.badge" and "menubar.rectangle" both give "app-window"), so a file
    // does not lead back to a single name.
    static const QHash<QString, QString> t = {
    {"accessibility", "person-arms-spread"},
    {"app.badge", "app-window"},
    {"app.badge.checkmark", "check-square"},
    {"app.fill", "app-window-fill"},
    {"app.gift.fill", "gift-fill"},
    {"archivebox.fill", "archive-fill"},
    {"arrow.clockwise", "arrow-clockwise"},
    {"arrow.down.circle.fill", "arrow-circle-down-fill"},
    {"arrow.down.doc.fill", "file-arrow-down-fill"},
    {"arrow.down.right", "arrow-down-right"},
    {"arrow.left.circle", "arrow-circle-left"},
    {"arrow.right.circle.fill", "arrow-circle-right-fill"},
    {"arrow.up.doc.fill", "file-arrow-up-fill"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.uturn.backward", "arrow-u-up-left"},
    {"arrow.uturn.backward.circle.fill", "arrow-circle-up-left-fill"},
    {"bolt.fill", "lightning-fill"},
    {"bolt.slash.fill", "lightning-slash-fill"},
    {"bubbles.and.sparkles.fill", "spray-bottle-fill"},
    {"calendar.badge.clock", "calendar-dots"},
    {"camera.fill", "camera-fill"},
    {"camera.on.rectangle", "screencast"},
    {"camera.on.rectangle.fill", "screencast-fill"},
    {"camera.viewfinder", "scan"},
    {"chart.bar.doc.horizontal.fill", "chart-bar-horizontal-fill"},
    {"chart.bar.fill", "chart-bar-fill"},
    {"checkmark", "check"},
    {"checkmark.circle", "check-circle"},
    {"checkmark.circle.fill", "check-circle-fill"},
    {"checkmark.shield", "shield-check"},
    {"checkmark.shield.fill", "shield-check-fill"},
    {"checkmark.square.fill", "check-square-fill"},
    {"chevron.down", "caret-down"},
    {"chevron.left", "caret-left"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "caret-right"},
    {"chevron.up", "caret-up"},
    {"chevron.up.circle.fill", "caret-circle-up-fill"},
    {"circle", "circle"},
    {"circle.circle.fill", "radio-button-fill"},
    {"circle.grid.2x2.fill", "circles-four-fill"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "clock-counter-clockwise"},
    {"clock.fill", "clock-fill"},
    {"cube.fill", "cube-fill"},
    {"desktopcomputer", "desktop"},
    {"display", "monitor"},
    {"doc.fill", "file-fill"},
    {"doc.on.clipboard.fill", "clipboard-text-fill"},
    {"doc.on.doc", "copy"},
    {"doc.on.doc.fill", "copy-fill"},
    {"doc.plaintext", "file-text"},
    {"doc.richtext", "file-doc"},
    {"doc.text.fill", "file-text-fill"},
    {"doc.zipper", "file-zip"},
    {"envelope.fill", "envelope-fill"},
    {"exclamationmark.circle.fill", "warning-circle-fill"},
    {"exclamationmark.triangle.fill", "warning-fill"},
    {"externaldrive.fill", "hard-drives-fill"},
    {"externaldrive.fill.badge.exclamationmark", "warning-diamond-fill"},
    {"externaldrive.fill.badge.minus", "eject-fill"},
    {"eye.circle.fill", "eye-fill"},
    {"eye.fill", "eye-fill"},
    {"eye.slash.fill", "eye-slash-fill"},
    {"film", "film-strip"},
    {"film.fill", "film-strip-fill"},
    {"folder", "folder"},
    {"folder.badge.minus", "folder-minus"},
    {"folder.fill", "folder-fill"},
    {"gauge.with.dots.needle.67percent", "gauge"},
    {"gauge.with.needle.fill", "speedometer-fill"},
    {"gear", "gear"},
    {"gearshape", "gear-six"},
    {"gearshape.2.fill", "gear-fine-fill"},
    {"gearshape.fill", "gear-six-fill"},
    {"globe", "globe"},
    {"hammer", "hammer"},
    {"hammer.fill", "hammer-fill"},
    {"hand.point.up.braille.fill", "hand-pointing-fill"},
    {"hands.sparkles.fill", "hand-soap-fill"},
    {"info.circle", "info"},
    {"info.circle.fill", "info-fill"},
    {"internaldrive", "hard-drive"},
    {"internaldrive.fill", "hard-drive-fill"},
    {"iphone", "device-mobile"},
    {"iphone.gen3", "device-mobile-camera"},
    {"key.fill", "key-fill"},
    {"keyboard", "keyboard"},
    {"lightbulb.fill", "lightbulb-fill"},
    {"link.badge.plus", "link"},
    {"lock.fill", "lock-fill"},
    {"lock.shield", "shield"},
    {"lock.shield.fill", "shield-fill"},
    {"magnifyingglass", "magnifying-glass"},
    {"magnifyingglass.circle.fill", "magnifying-glass-fill"},
    {"memorychip.fill", "memory-fill"},
    {"menubar.dock.rectangle", "layout"},
    {"menubar.rectangle", "app-window"},
    {"minus", "minus"},
    {"mug.fill", "coffee-fill"},
    {"music.note", "music-note"},
    {"network", "network"},
    {"number.square.fill", "hash"},
    {"opticaldisc.fill", "disc-fill"},
    {"opticaldiscdrive.fill", "disc-fill"},
    {"opticaldiscsymbol", "disc"},
    {"pause.fill", "pause-fill"},
    {"person.badge.key.fill", "user-gear-fill"},
    {"photo", "image"},
    {"photo.badge.arrow.down.fill", "tray-arrow-down-fill"},
    {"photo.fill", "image-fill"},
    {"photo.stack", "images"},
    {"photo.stack.fill", "images-fill"},
    {"play.fill", "play-fill"},
    {"plus", "plus"},
    {"plus.circle.fill", "plus-circle-fill"},
    {"power", "power"},
    {"power.circle.fill", "power-fill"},
    {"questionmark.circle", "question"},
    {"questionmark.folder.fill", "folder-dashed-fill"},
    {"rectangle.stack.fill", "cards-fill"},
    {"safari.fill", "compass-fill"},
    {"shield.lefthalf.filled", "shield-checkered"},
    {"shield.lefthalf.filled.badge.checkmark", "seal-check"},
    {"shippingbox", "package"},
    {"shippingbox.fill", "package-fill"},
    {"sparkle.magnifyingglass", "file-magnifying-glass"},
    {"space", "arrows-out-line-horizontal-fill"},
    {"sparkles", "sparkle-fill"},
    {"square", "square"},
    {"square.grid.2x2.fill", "squares-four-fill"},
    {"square.grid.3x3.fill", "grid-nine-fill"},
    {"square.stack.3d.up.fill", "stack-fill"},
    {"stop.fill", "stop-fill"},
    {"sum", "sigma"},
    {"tablecells", "table"},
    {"trash", "trash"},
    {"trash.circle.fill", "trash-fill"},
    {"trash.fill", "trash-fill"},
    {"trash.slash.fill", "trash-simple-fill"},
    {"wand.and.stars", "magic-wand"},
    {"wrench.and.screwdriver.fill", "wrench-fill"},
    {"xmark.app.fill", "x-square-fill"},
    {"xmark.circle.fill", "x-circle-fill"},
    };
    return t;
}

// The icons' glyphs fill about 81 % of their square; this box makes a glyph as tall as the font.
constexpr double kBoxPerPoint = 1.2;

// Loads each SVG file once and keeps its renderer for the rest of the run, keyed by resource path.
// A file that fails to load stays in the map as well, so it is not parsed again, and every later
// call returns null for it.
QSvgRenderer* renderer(const QString& file)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(file);
    if (it == renderers.end())
        it = renderers.insert(file, std::make_shared<QSvgRenderer>(file));
    return it.value()->isValid() ? it.value().get() : nullptr;
}

// Draws an X inside a square inset 15 % from each edge, using a fixed magenta pen one tenth of the
// box wide and at least 1 px. For a 24 px box the pen is 2.4 px and the square spans 3.6 to 20.4.
// save and restore leave the caller's painter state untouched.
void paintFallback(QPainter& p, const QRectF& box, const QColor& color)
{
    // Loud on purpose: a missing mapping must be seen.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(255, 0, 170), std::max(1.0, box.width() / 10.0));
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF r = box.adjusted(box.width() * 0.15, box.height() * 0.15, -box.width() * 0.15,
                                  -box.height() * 0.15);
    p.drawRect(r);
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
    p.restore();
    (void)color;
}

QImage render(const QString& name, double pointSize, const QColor& color, double ratio)
{
    const double side = size(pointSize).width();
    const int px = std::max(1, static_cast<int>(std::ceil(side * ratio)));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QString path = resourcePath(name);
        // An unmapped name yields an empty path and never touches the renderer map.
        QSvgRenderer* svg = path.isEmpty() ? nullptr : renderer(path);
        if (svg) {
            svg->render(&p, QRectF(0, 0, px, px));
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(0, 0, px, px), color);
        } else {
            paintFallback(p, QRectF(0, 0, px, px), color);
        }
    }
    // Set last so the image reports its logical size of side points while keeping px device
    // pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

// A total cost of 400 is shared by every caller. Each insert uses QCache's default cost of 1, so
// the cache holds up to 400 pixmaps and drops the least recently used ones beyond that.
QCache<QString, QPixmap>& pixmapCache()
{
    static QCache<QString, QPixmap> cache(400);
    return cache;
}

// Draws the symbol from the Symbols cache at whatever size Qt asks for. The requested height
// divided by 1.2 is the point size, so the symbol's square fills the rect's height exactly.
// Disabled mode draws the same colour at 40 % of its alpha; the other modes and both states look
// alike.
class SymbolEngine : public QIconEngine {
public:
    SymbolEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor c = color_;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
        // For a 24 px rect height the point size is 20, and size(20) is 24 again.
        Symbols::paint(*painter, QRectF(rect).center(), name_, rect.height() / kBoxPerPoint, c);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // scale is passed on as the device pixel ratio, so the pixmap is square on the requested
    // height, has height × scale device pixels, and reports the height as its logical size.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        QColor c = color_;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
        return Symbols::pixmap(name_, size.height() / kBoxPerPoint, c, scale);
    }
    QIconEngine* clone() const override { return new SymbolEngine(name_, color_); }

private:
    QString name_;
    QColor color_;
};
// The glyph in `color` over copies in `outline` moved one device pixel each way.
class OutlinedSymbolEngine : public QIconEngine {
public:
    OutlinedSymbolEngine(QString name, QColor color, QColor outline)
        : name_(std::move(name)), color_(std::move(color)), outline_(std::move(outline))
    {
    }
    // This goes through scaledPixmap at the target device's ratio so that the outline is built as
    // one device pixel there. drawPixmap then maps the whole pixmap onto rect.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = scaledPixmap(rect.size(), mode, state, ratio);
        painter->drawPixmap(rect, pm, QRectF(pm.rect()));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // Works in device pixels at ratio 1 and sets scale only at the end. side is the smaller
    // requested edge times scale, rounded. The glyph is rendered two pixels smaller so a one-pixel
    // rim on each side fits. For 16 × 16 at scale 2: side is 32, glyph points are 30 / 1.2 = 25,
    // the glyph image is 30 px, and its origin is (1, 1).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // Disabled mode scales both the fill alpha and the outline alpha by 0.4.
        const double alpha = mode == QIcon::Disabled ? 0.4 : 1.0;
        QColor fill = color_, edge = outline_;
        fill.setAlphaF(fill.alphaF() * alpha);
        edge.setAlphaF(edge.alphaF() * alpha);
        // The glyph shrinks by its outline so the outline stays inside the icon's square.
        const int side = std::max(1, static_cast<int>(std::lround(std::min(size.width(), size.height()) * scale)));
        const double glyphPoints = std::max(1, side - 2) / kBoxPerPoint;
        // Both images come straight from render and not from the pixmap cache, so every call
        // renders the SVG twice.
        const QImage glyph = render(name_, glyphPoints, fill, 1.0);
        const QImage rim = render(name_, glyphPoints, edge, 1.0);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            const QPointF origin((side - glyph.width()) / 2.0, (side - glyph.height()) / 2.0);
            // Eight copies of the rim, one for each neighbouring offset including the diagonals,
            // make a shape one pixel wider than the glyph on every side.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx || dy) p.drawImage(origin + QPointF(dx, dy), rim);
            // The rim's copies overlap beneath the glyph; only the ring outside it shows.
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            // DestinationOut clears the rim wherever the glyph has alpha, so a translucent fill
            // does not let the rim colour show through. The glyph is then drawn normally into that
            // hole.
            p.drawImage(origin, glyph);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.drawImage(origin, glyph);
        }
        QPixmap pm = QPixmap::fromImage(image);
        // The pixmap keeps side × side pixels and reports side / scale as its logical size.
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    QIconEngine* clone() const override { return new OutlinedSymbolEngine(name_, color_, outline_); }

private:
    QString name_;
    QColor color_;
    QColor outline_;
};
}  // namespace

bool has(const QString& name) { return table().contains(name); }

// Looks the name up once and builds the Qt resource path from the table value. An unknown name
// returns an empty string, which render reads as the signal to draw the fallback.
QString resourcePath(const QString& name)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd()) return {};
    return QStringLiteral(":/icons/") + it.value() + QStringLiteral(".svg");
}

// QHash keys come in no fixed order, hence the sort.
QStringList names()
{
    QStringList all = table().keys();
    all.sort();
    return all;
}

// A negative point size clamps to an empty square; 10 pt gives a 12 × 12 square.
QSizeF size(double pointSize)
{
    const double side = std::max(0.0, pointSize) * kBoxPerPoint;
    return {side, side};
}

// Takes a white cached pixmap at the painter's device ratio as a mask. It fills a pixmap of the
// same size with the gradient through SourceIn, so only the glyph's pixels take the gradient. The
// gradient is copied and read in logical coordinates. A linear gradient's ends, given in 0…1, are
// multiplied out to the square: a stop at (0, 1) on a 12-point square becomes (0, 12). Any other
// gradient type keeps its own coordinates, read as logical points.
void paintGradient(QPainter& p, const QPointF& center, const QString& name, double pointSize, const QGradient& gradient)
{
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QPixmap mask = pixmap(name, pointSize, Qt::white, ratio);
    QPixmap filled(mask.size());
    filled.setDevicePixelRatio(mask.devicePixelRatio());
    filled.fill(Qt::transparent);
    {
        QPainter fp(&filled);
        fp.drawPixmap(0, 0, mask);
        fp.setCompositionMode(QPainter::CompositionMode_SourceIn);
        const QSizeF logical = mask.deviceIndependentSize();
        QGradient scaled = gradient;
        scaled.setCoordinateMode(QGradient::LogicalMode);
        if (scaled.type() == QGradient::LinearGradient) {
            auto& linear = static_cast<QLinearGradient&>(scaled);
            const auto& source = static_cast<const QLinearGradient&>(gradient);
            linear.setStart(source.start().x() * logical.width(), source.start().y() * logical.height());
            linear.setFinalStop(source.finalStop().x() * logical.width(), source.finalStop().y() * logical.height());
        }
        fp.fillRect(QRectF(QPointF(0, 0), logical), scaled);
    }
    const QSizeF size = filled.deviceIndependentSize();
    // The filled pixmap is centred on center using its own logical size, and the painter's opacity
    // is left as it is.
    p.drawPixmap(QPointF(center.x() - size.width() / 2, center.y() - size.height() / 2), filled);
}

// The key joins the name, the point size to six significant digits, the colour's full 64-bit RGBA
// in hex and the ratio to four digits. Two requests share an entry only when all four match. On a
// miss the image is rendered and converted once, and a heap copy goes to the cache, which owns it
// and may delete it. The caller gets its own QPixmap.
QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double ratio)
{
    const QString key = name + QLatin1Char('|') + QString::number(pointSize, 'g', 6) + QLatin1Char('|') +
                        QString::number(quint64(color.rgba64()), 16) + QLatin1Char('|') + QString::number(ratio, 'g', 4);
    if (const QPixmap* hit = pixmapCache().object(key)) return *hit;
    QPixmap pm = QPixmap::fromImage(render(name, pointSize, color, ratio));
    pixmapCache().insert(key, new QPixmap(pm));
    return pm;
}

void paint(QPainter& painter, const QPointF& center, const QString& name, double pointSize,
           const QColor& color)
{
    // A non-positive size or a fully clear colour draws nothing and creates no cache entry.
    if (pointSize <= 0 || color.alpha() == 0) return;
    const QPaintDevice* device = painter.device();
    const double ratio = device ? device->devicePixelRatioF() : 1.0;
    const QSizeF s = size(pointSize);
    // One picture per opaque colour, drawn at the colour's opacity: a symbol that fades or pulses
    // is not drawn anew for every strength.
    QColor opaque = color;
    opaque.setAlphaF(1.0f);
    const QPixmap pm = pixmap(name, pointSize, opaque, ratio);
    // The painter's opacity is multiplied, not replaced, and restored afterwards. A painter at 0.5
    // with a colour alpha of 0.6 draws the symbol at 0.3.
    const double opacity = painter.opacity();
    painter.setOpacity(opacity * color.alphaF());
    // The pixmap holds device pixels, so drawing it into the logical square of size(pointSize)
    // centred on center maps it one to one at the device ratio.
    painter.drawPixmap(QRectF(center.x() - s.width() / 2, center.y() - s.height() / 2, s.width(), s.height()),
                       pm, QRectF(pm.rect()));
    painter.setOpacity(opacity);
}

// The QIcon takes ownership of the engine. Each icon gets its own engine, while every engine
// shares the one pixmap cache.
QIcon icon(const QString& name, const QColor& color) { return QIcon(new SymbolEngine(name, color)); }

QIcon outlinedIcon(const QString& name, const QColor& color, const QColor& outline)
{
    return QIcon(new OutlinedSymbolEngine(name, color, outline));
}

}  // namespace Symbols

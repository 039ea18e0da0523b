// make-photo-set: builds the labelled photo set that the image descriptor is calibrated on, and the
// 12-megapixel set the photos benchmark scans, from photographs given on the command line (see
// bench/photo-set.sh for the freely licensed ones it uses; no photograph is kept in the repository).
//
//   make-photo-set OUT PHOTO...
//
// OUT/labelled/<photo>/ holds, per photograph:
//   orig.jpg            the photograph, longer edge at most 2048 px
//   a-*                 the same picture re-encoded or resized: JPEG q60/75/95, PNG, 0.25x, 0.5x,
//                       2x, and a copy stored rotated with an EXIF orientation that turns it back
//   b-*                 small edits: crops of 6 and 10 %, brightness +-10 and +-15 %, rotations of
//                       2 and 3 degrees, saturation +35 % and -35 %
//   c-base.jpg, c-*     one scene, other shots: a window of 70 x 80 % and the same window moved by
//                       10, 20 and 30 % of its width, and by 15 % both ways
// OUT/labelled/pairs.tsv lists every labelled pair as "kind TAB pathA TAB pathB": a (orig with each
// a-*), b (orig with each b-*), c (c-base with each other c-*), d (the originals of every two
// different photographs).
// OUT/bench/ holds 8 JPEGs of 4000 x 3000 per photograph (q90, with grain so they weigh what a
// camera's do, about 3 MB): the photograph and seven variants (re-encoded, brighter, cropped,
// turned, moved, desaturated, mirrored), so a scan finds groups.
//
//   make-photo-set --bench-only OUT PHOTO...   remakes OUT/bench/ alone.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

bool save(const QImage& image, const QString& path, int quality = 92)
{
    QImageWriter writer(path);
    if (path.endsWith(QLatin1String(".jpg"))) writer.setQuality(quality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage scaledBy(const QImage& image, double factor)
{
    return image.scaled(std::max(1, static_cast<int>(std::lround(image.width() * factor))),
                        std::max(1, static_cast<int>(std::lround(image.height() * factor))), Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

QImage cropped(const QImage& image, double left, double top, double width, double height)
{
    return image.copy(static_cast<int>(std::lround(image.width() * left)), static_cast<int>(std::lround(image.height() * top)),
                      static_cast<int>(std::lround(image.width() * width)), static_cast<int>(std::lround(image.height() * height)));
}

QImage mapped(const QImage& source, const std::function<QRgb(QRgb)>& f)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = f(line[x]);
    }
    return image;
}

int clamp8(double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); }

QImage brightened(const QImage& image, double factor)
{
    return mapped(image, [factor](QRgb c) { return qRgb(clamp8(qRed(c) * factor), clamp8(qGreen(c) * factor), clamp8(qBlue(c) * factor)); });
}

QImage saturated(const QImage& image, double factor)
{
    return mapped(image, [factor](QRgb c) {
        const double l = 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
        return qRgb(clamp8(l + (qRed(c) - l) * factor), clamp8(l + (qGreen(c) - l) * factor), clamp8(l + (qBlue(c) - l) * factor));
    });
}

// Turned by `degrees`, then cut to the largest centred rectangle of the original's aspect that
// holds no corner of the background.
QImage turned(const QImage& image, double degrees)
{
    const QImage big = image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    const double a = std::abs(degrees) * M_PI / 180.0;
    const double w = image.width(), h = image.height();
    const double scale = 1.0 / (std::cos(a) + std::sin(a) * std::max(w / h, h / w));
    const double cw = w * scale, ch = h * scale;
    return big.copy(static_cast<int>((big.width() - cw) / 2), static_cast<int>((big.height() - ch) / 2), static_cast<int>(cw),
                    static_cast<int>(ch));
}

// A JPEG of `image` stored turned a quarter left, with the EXIF orientation 6 ("turn right to
// show") in an APP1 segment right after the start-of-image marker.
bool saveExifRotated(const QImage& image, const QString& path)
{
    const QString tmp = path + QStringLiteral(".tmp.jpg");
    if (!save(image.transformed(QTransform().rotate(-90)), tmp, 90)) return false;
    QFile in(tmp);
    in.open(QIODevice::ReadOnly);
    QByteArray jpeg = in.readAll();
    in.close();
    QFile::remove(tmp);
    static const char tiff[] = {'I', 'I', 0x2a, 0, 8, 0, 0, 0,     // little-endian TIFF, IFD at 8
                                1, 0,                               // one entry
                                0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0,  // Orientation, SHORT, 1, 6
                                0, 0, 0, 0};                        // no next IFD
    QByteArray payload("Exif\0\0", 6);
    payload.append(tiff, sizeof tiff);
    QByteArray segment("\xff\xe1", 2);
    const int length = static_cast<int>(payload.size()) + 2;
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xff));
    segment.append(payload);
    jpeg.insert(2, segment);
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size();
}

QString pairLine(const char* kind, const QString& a, const QString& b)
{
    return QStringLiteral("%1\t%2\t%3\n").arg(QLatin1String(kind), a, b);
}

QImage load(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Writes the labelled files of one photograph; returns its pair lines.
QString labelled(const QImage& source, const QString& folder)
{
    QString pairs;
    auto pair = [&](const char* kind, const QString& a, const QString& b) { pairs += pairLine(kind, a, b); };
    QDir().mkpath(folder);
    const QImage orig = std::max(source.width(), source.height()) > 2048
                            ? source.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : source;
    const QString o = folder + QStringLiteral("/orig.jpg");
    save(orig, o);
    auto variant = [&](const char* kind, const QString& name, const QImage& image, int quality = 90) {
        const QString p = folder + QLatin1Char('/') + name;
        if (save(image, p, quality)) pair(kind, o, p);
    };
    variant("a", QStringLiteral("a-q60.jpg"), orig, 60);
    variant("a", QStringLiteral("a-q75.jpg"), orig, 75);
    variant("a", QStringLiteral("a-q95.jpg"), orig, 95);
    variant("a", QStringLiteral("a-png.png"), orig);
    variant("a", QStringLiteral("a-s025.jpg"), scaledBy(orig, 0.25), 85);
    variant("a", QStringLiteral("a-s050.jpg"), scaledBy(orig, 0.5), 85);
    variant("a", QStringLiteral("a-s200.jpg"), scaledBy(orig, 2.0), 85);
    if (saveExifRotated(orig, folder + QStringLiteral("/a-exif.jpg"))) pair("a", o, folder + QStringLiteral("/a-exif.jpg"));

    variant("b", QStringLiteral("b-crop06.jpg"), cropped(orig, 0.03, 0.02, 0.94, 0.95));
    variant("b", QStringLiteral("b-crop10.jpg"), cropped(orig, 0.0, 0.06, 0.90, 0.90));
    variant("b", QStringLiteral("b-bright+10.jpg"), brightened(orig, 1.10));
    variant("b", QStringLiteral("b-bright+15.jpg"), brightened(orig, 1.15));
    variant("b", QStringLiteral("b-bright-10.jpg"), brightened(orig, 0.90));
    variant("b", QStringLiteral("b-bright-15.jpg"), brightened(orig, 0.85));
    variant("b", QStringLiteral("b-rot2.jpg"), turned(orig, 2.0));
    variant("b", QStringLiteral("b-rot3.jpg"), turned(orig, -3.0));
    variant("b", QStringLiteral("b-sat+35.jpg"), saturated(orig, 1.35));
    variant("b", QStringLiteral("b-sat-35.jpg"), saturated(orig, 0.65));

    const double w = 0.7, h = 0.8, left = 0.02, top = 0.05;
    const QString base = folder + QStringLiteral("/c-base.jpg");
    save(cropped(orig, left, top, w, h), base);
    const struct {
        const char* name;
        double dx, dy;
    } shots[] = {{"c-x10.jpg", 0.10, 0}, {"c-x20.jpg", 0.20, 0}, {"c-x30.jpg", 0.30, 0}, {"c-xy15.jpg", 0.15, 0.15}};
    for (const auto& s : shots) {
        const QString p = folder + QLatin1Char('/') + QLatin1String(s.name);
        if (save(cropped(orig, left + s.dx * w, top + s.dy * h, w, h), p)) pair("c", base, p);
    }
    return pairs;
}

// 4000 x 3000: the middle 4:3 of the photograph, enlarged or reduced.
QImage twelveMegapixels(const QImage& image)
{
    const double aspect = 4.0 / 3.0;
    QImage middle = image;
    if (static_cast<double>(image.width()) / image.height() > aspect) {
        const int w = static_cast<int>(image.height() * aspect);
        middle = image.copy((image.width() - w) / 2, 0, w, image.height());
    } else {
        const int h = static_cast<int>(image.width() / aspect);
        middle = image.copy(0, (image.height() - h) / 2, image.width(), h);
    }
    return middle.scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Sensor-like grain (each channel its own, -16 … 16 levels, most near 0), so a 12-megapixel JPEG
// weighs what a camera's does (about 3 MB) instead of the few hundred KB of an enlarged, smooth
// wallpaper. Deterministic.
QImage grained(const QImage& image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    uint32_t state = 0x9e3779b9u;
    auto grain = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 24) % 17 + (state >> 12) % 17) - 16;
    };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgb(clamp8(qRed(line[x]) + grain()), clamp8(qGreen(line[x]) + grain()), clamp8(qBlue(line[x]) + grain()));
    }
    return out;
}

void benchSet(const QImage& source, const QString& folder, const QString& name)
{
    const QImage base = grained(twelveMegapixels(source));
    const QString stem = folder + QLatin1Char('/') + name;
    save(base, stem + QStringLiteral("-0.jpg"), 90);
    save(base, stem + QStringLiteral("-1.jpg"), 75);
    save(brightened(base, 1.10), stem + QStringLiteral("-2.jpg"), 90);
    save(twelveMegapixels(cropped(base, 0.03, 0.03, 0.94, 0.94)), stem + QStringLiteral("-3.jpg"), 90);
    save(twelveMegapixels(turned(base, 2.0)), stem + QStringLiteral("-4.jpg"), 90);
    save(twelveMegapixels(cropped(base, 0.2, 0.0, 0.8, 1.0)), stem + QStringLiteral("-5.jpg"), 90);
    save(saturated(base, 0.7), stem + QStringLiteral("-6.jpg"), 90);
    save(base.mirrored(true, false), stem + QStringLiteral("-7.jpg"), 90);
}
}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    QStringList args = app.arguments();
    const bool benchOnly = args.size() > 1 && args[1] == QLatin1String("--bench-only");
    if (benchOnly) args.removeAt(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make-photo-set OUT PHOTO...\n");
        return 2;
    }
    const QString out = args[1];
    QDir().mkpath(out + QStringLiteral("/labelled"));
    QDir().mkpath(out + QStringLiteral("/bench"));
    // Four photographs at a time; the lines keep the order given.
    const QStringList photos = args.mid(2);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    const QList<QString> lines = QtConcurrent::blockingMapped(&pool, photos, [&](const QString& photo) -> QString {
        const QImage source = load(photo);
        if (source.isNull()) return {};
        const QString name = QFileInfo(photo).completeBaseName();
        const QString folder = out + QStringLiteral("/labelled/") + name;
        const QString pairs = benchOnly ? QStringLiteral("-") : labelled(source, folder);
        benchSet(source, out + QStringLiteral("/bench"), name);
        std::printf("%s\n", qPrintable(name));
        std::fflush(stdout);
        return pairs;
    });
    if (benchOnly) return 0;
    QString all;
    QStringList originals;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        all += lines[i];
        originals << out + QStringLiteral("/labelled/") + QFileInfo(photos[i]).completeBaseName() + QStringLiteral("/orig.jpg");
    }
    for (qsizetype i = 0; i < originals.size(); ++i)
        for (qsizetype j = i + 1; j < originals.size(); ++j) all += pairLine("d", originals[i], originals[j]);
    QFile pairs(out + QStringLiteral("/labelled/pairs.tsv"));
    if (!pairs.open(QIODevice::WriteOnly) || pairs.write(all.toUtf8()) < 0) return 1;
    std::printf("photographs=%lld\n", static_cast<long long>(originals.size()));
    return 0;
}

// The image layer and our image descriptor: pixel counts from headers (HEIC included), upright
// reduced decodes, reads only of the file a walk listed, the print encoding's checks, and the
// descriptor's determinism and order on small committed pictures (drawn, not photographs).
#include "foundation/Paths.h"
#include "platform/FeaturePrinter.h"
#include "platform/ImageDescriptorPrinter.h"
#include "platform/ImageSource.h"
#include "support/LinkSwap.h"
#include "support/TestEnvironment.h"

#include <QImageWriter>
#include <QtConcurrent>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <tuple>
#include <sys/stat.h>

using TestEnvironment::writeFile;

namespace {
// Fixtures are committed images under the source tree's tests/similarphotos/fixtures folder; the
// tests only read them, and anything generated goes to scratch folders instead.
std::string fixture(const char* name) { return TestEnvironment::sourceDir() + "/tests/similarphotos/fixtures/" + name; }

// Writes into the scratch "images" folder and lets QImageWriter pick the format from the name's
// suffix, so "wide.jpg" becomes a JPEG and "tall.png" a PNG; a failed write is only a non-fatal
// expectation and the path is still returned, so the test carries on and fails at the read.
std::string saveImage(const QImage& image, const std::string& name, int quality = 90)
{
    const std::string path = Paths::join(TestEnvironment::scratch("images"), name);
    QImageWriter writer(QString::fromStdString(path));
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << name;
    return path;
}

// Converts to RGB32 first so each scan line can be walked as QRgb words, then scales every channel
// by factor with rounding and a ceiling of 255: at 1.15 a channel of 200 becomes 230, and one of
// 240 would be 276, clamped to 255.
QImage brightened(const QImage& source, double factor)
{
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            auto c = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * factor))); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return image;
}
}  // namespace

TEST(ImageSource, PixelCountComesFromTheHeaderOrIsZero)
{
    // Every case is judged by its header dimensions alone; the rotated JPEG reports its stored 32
    // * 64 = 2048 pixels, the same product either way up.
    const std::string png = saveImage(QImage(300, 200, QImage::Format_RGB32), "plain.png");
    // The empty file and the 4096 bytes of text both carry a .jpg suffix, so a count above zero
    // would need real image content, not just the name.
    const std::string empty = writeFile(Paths::join(TestEnvironment::scratch("other"), "empty.jpg"), "");
    const std::string text = writeFile(Paths::join(TestEnvironment::scratch("other"), "notes.jpg"), std::string(4096, 'x'));
    const std::string fifo = Paths::join(TestEnvironment::scratch("other"), "pipe.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int64_t pixels;
    } cases[] = {
        {fixture("scene-a.jpg"), 160 * 120},
        {png, 300 * 200},
        {fixture("gradient-96x64.heic"), 96 * 64},
        {fixture("rotated-exif6.jpg"), 32 * 64},
        {empty, 0},
        {text, 0},
        {fifo, 0},  // never opened for reading, so it cannot hang
        {"/nonexistent/photo.jpg", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageSource::pixelCount(c.path), c.pixels) << c.path;
}

TEST(ImageSource, DecodeTurnsAnExifRotatedJpegUpright)
{
    // Stored 32 x 64 with blue on top; shown 64 x 32, red left, blue right.
    const QImage image = ImageSource::decode(fixture("rotated-exif6.jpg"), 256);
    // A limit of 256 exceeds both stored edges, so no reduction happens and the swapped 64 x 32
    // size comes from the orientation tag alone.
    ASSERT_EQ(image.size(), QSize(64, 32));
    // The samples sit in the middle of the left and right halves, and the 200 and 60 bounds leave
    // room for JPEG colour error.
    const QColor left = image.pixelColor(8, 16), right = image.pixelColor(56, 16);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
}

TEST(ImageSource, DecodeFitsTheLongerEdgeAndNeverEnlarges)
{
    const std::string wide = saveImage(QImage(1000, 400, QImage::Format_RGB32), "wide.jpg");
    const std::string tall = saveImage(QImage(300, 900, QImage::Format_RGB32), "tall.png");
    // Worked sizes: 1000 x 400 at 200 scales by 0.2 to 200 x 80; 300 x 900 at 200 scales by
    // 200/900, a width of 66.7 rounded to 67; a limit of 2000 above the longer edge leaves 1000 x
    // 400 as it is; the 96 x 64 HEIC halves to 48 x 32 at 48 and stays whole at 256.
    const struct {
        std::string path;
        int maxPixel;
        QSize size;
    } cases[] = {
        {wide, 200, {200, 80}},
        {tall, 200, {67, 200}},
        {wide, 2000, {1000, 400}},
        {fixture("gradient-96x64.heic"), 48, {48, 32}},
        {fixture("gradient-96x64.heic"), 256, {96, 64}},
    };
    for (const auto& c : cases) EXPECT_EQ(ImageSource::decode(c.path, c.maxPixel).size(), c.size) << c.path << " " << c.maxPixel;
    // A missing file and a limit of 0 both give a null image rather than a zero-sized one, which
    // is what callers test with isNull.
    EXPECT_TRUE(ImageSource::decode("/nonexistent.jpg", 256).isNull());
    EXPECT_TRUE(ImageSource::decode(wide, 0).isNull());
}

// A photo a walk listed is read only while it is still that file. Exchanged for another picture
// under its name, or reached through its folder swapped for a link to byte copies, it is
// unreadable to the header read, the decode and the descriptor alike, and the copies stay unread.
TEST(ImageSource, AListedPhotoIsReadOnlyWhileItIsStillThatFile)
{
    const std::string trip = TestEnvironment::scratch("walked/trip");
    const std::string home = TestEnvironment::scratch("walked/home");
    // Both folders get a byte copy of the same fixture, so only the recorded identities can tell
    // the two photos apart.
    for (const std::string& folder : {trip, home})
        std::filesystem::copy_file(fixture("scene-a.jpg"), folder + "/a.jpg");
    // Takes lstat of the entry as it stands now, the way a walk lists it, and wraps the result as
    // the identity that later reads must match.
    const auto listed = [](const std::string& path) {
        struct stat st;
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return FileIdentity::of(st);
    };
    const FileIdentity tripPhoto = listed(trip + "/a.jpg");
    const FileIdentity homePhoto = listed(home + "/a.jpg");
    const ImageDescriptorPrinter printer;
    // Runs the header read, a 64-pixel decode and the descriptor with the same identity and packs
    // the three outcomes into one tuple, so a single comparison shows any reader that disagrees.
    const auto readers = [&](const std::string& path, const FileIdentity& identity) {
        return std::make_tuple(ImageSource::pixelCount(path, &identity), !ImageSource::decode(path, 64, &identity).isNull(),
                               printer.compute(path, &identity).has_value());
    };
    // 160 * 120 is scene-a.jpg's size, as the header test above establishes.
    const auto allRead = std::make_tuple(int64_t{160 * 120}, true, true);
    const auto noneRead = std::make_tuple(int64_t{0}, false, false);
    EXPECT_EQ(readers(trip + "/a.jpg", tripPhoto), allRead);
    EXPECT_EQ(readers(home + "/a.jpg", homePhoto), allRead);

    LinkSwap swap(trip);
    swap.swapNow();
    EXPECT_EQ(readers(trip + "/a.jpg", tripPhoto), noneRead);
    EXPECT_TRUE(swap.sentinelUntouched());

    const std::string other = saveImage(QImage(40, 30, QImage::Format_RGB32), "other.png");
    // rename puts a different 40 x 30 PNG in place under the old name; it is a different file, so
    // the identity recorded for home/a.jpg no longer matches it.
    ASSERT_EQ(::rename(other.c_str(), (home + "/a.jpg").c_str()), 0);
    EXPECT_EQ(readers(home + "/a.jpg", homePhoto), noneRead);
    // Listing the name again yields the new file's identity and all three readers accept it, with
    // 40 * 30 = 1200 pixels, which shows the earlier refusal came from the identity check and not
    // from a PNG sitting behind a .jpg name.
    EXPECT_EQ(readers(home + "/a.jpg", listed(home + "/a.jpg")), std::make_tuple(int64_t{40 * 30}, true, true));
}

TEST(FeaturePrinterEncoding, RoundTripsAndRejectsAnythingElse)
{
    // The layout the checks rely on: a 12-byte header of three 4-byte words (a four-letter magic
    // at offset 0, the version at 4, the value count at 8) followed by 4 bytes per float, so three
    // values make 24 bytes.
    const FeaturePrint print{{0.25f, -1.5f, 3.0f}};
    const QByteArray bytes = FeaturePrinter::encode(print);
    ASSERT_EQ(bytes.size(), 12 + 3 * 4);
    EXPECT_EQ(FeaturePrinter::decode(bytes), print);

    // Overwrites bytes 16 to 19, the second float of the payload, to plant a non-finite value
    // while every size field stays consistent.
    auto withFloat = [&](float v) {
        QByteArray b = bytes;
        std::memcpy(b.data() + 16, &v, 4);
        return b;
    };
    // Replaces one header word in a copy and leaves the rest intact, so each case breaks exactly
    // one field.
    auto withWord = [&](int offset, uint32_t v) {
        QByteArray b = bytes;
        std::memcpy(b.data() + offset, &v, 4);
        return b;
    };
    // Each entry breaks one rule: too short for the header, a foreign magic, version 2, a count of
    // zero, a count of 4 over three stored floats, a payload one byte short or long, or a value
    // that is NaN or infinite; decode must reject every one.
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"empty", QByteArray()},
        {"short header", bytes.left(8)},
        {"wrong magic", QByteArray("XFPR") + bytes.mid(4)},
        {"other version", withWord(4, 2)},
        {"dimension 0", withWord(8, 0)},
        {"dimension larger than the data", withWord(8, 4)},
        {"one byte short", bytes.chopped(1)},
        {"one byte more", bytes + QByteArray(1, '\0')},
        {"NaN", withFloat(std::numeric_limits<float>::quiet_NaN())},
        {"infinity", withFloat(std::numeric_limits<float>::infinity())},
    };
    for (const auto& b : bad) EXPECT_FALSE(FeaturePrinter::decode(b.bytes)) << b.what;
}

TEST(ImageDescriptor, IsDeterministicOnEveryThread)
{
    const ImageDescriptorPrinter printer;
    const auto first = printer.compute(fixture("scene-a.jpg"), nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->values.size(), ImageDescriptorPrinter::kDimension);
    // Sixteen requests for the same file run through QtConcurrent on the global thread pool, and
    // each print must compare equal to the single-threaded one, not merely close.
    const QList<std::string> paths(16, fixture("scene-a.jpg"));
    const QList<std::optional<FeaturePrint>> again =
        QtConcurrent::blockingMapped(paths, [&](const std::string& p) { return printer.compute(p, nullptr); });
    for (const auto& print : again) EXPECT_EQ(print, first);
    // A missing file yields no print at all, so callers can tell failure apart from a real
    // descriptor.
    EXPECT_FALSE(printer.compute(fixture("missing.jpg"), nullptr));
}

TEST(ImageDescriptor, RanksCopiesEditsAndOtherPicturesInThatOrder)
{
    const ImageDescriptorPrinter printer;
    const QImage scene(QString::fromStdString(fixture("scene-a.jpg")));
    const auto original = printer.compute(fixture("scene-a.jpg"), nullptr);
    // Quality 60 recompression keeps the picture but changes the bytes, the closest thing to a
    // plain copy.
    const auto reencoded = printer.compute(saveImage(scene, "reencoded.jpg", 60), nullptr);
    // Doubling to 320 x 240 and saving as PNG adds resampling but no compression loss.
    const auto lossless = printer.compute(saveImage(scene.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "larger.png"));
    const auto brighter = printer.compute(saveImage(brightened(scene, 1.15), "brighter.jpg"));
    // The crop keeps the central 128 x 96 block, 80% of each edge, leaving 16 and 12 pixels on
    // each side of the 160 x 120 scene.
    const auto cropped = printer.compute(saveImage(scene.copy(16, 12, 128, 96), "cropped.jpg"));
    const auto other = printer.compute(fixture("scene-b.jpg"));
    ASSERT_TRUE(original && reencoded && lossless && brighter && cropped && other);

    // All prints come from the same printer, so their lengths match and each distance is expected
    // to exist; a mismatched length is tried separately at the end.
    const float copy = *printer.distance(*original, *reencoded);
    const float resized = *printer.distance(*original, *lossless);
    const float edit = *printer.distance(*original, *brighter);
    const float shot = *printer.distance(*original, *cropped);
    const float different = *printer.distance(*original, *other);
    EXPECT_EQ(*printer.distance(*original, *original), 0.0f);
    // 0.18 is the strict "Near-identical" threshold, so a recompressed or resized copy must fall
    // within the tightest setting.
    EXPECT_LT(copy, 0.18f);
    EXPECT_LT(resized, 0.18f);
    // The required order is copies below the brightened edit, and both the edit and the crop below
    // an unrelated scene; the crop is not ranked against the edit.
    EXPECT_LT(std::max(copy, resized), edit);
    EXPECT_LT(edit, different);
    EXPECT_LT(shot, different);
    // A one-value print against a full-length one gives no distance, and isWithin answers false
    // rather than guessing.
    EXPECT_FALSE(printer.distance(*original, FeaturePrint{{1.0f}}));
    EXPECT_FALSE(printer.isWithin(*original, FeaturePrint{{1.0f}}, 0.5f));
}

TEST(ImageDescriptor, DistanceMapIsStrictlyIncreasingAndIsWithinAgreesWithIt)
{
    // Both columns strictly rising keeps the piecewise map one-to-one, which rawFromReported needs
    // in order to invert it.
    const auto& knots = ImageDescriptorPrinter::knots();
    for (size_t i = 1; i < knots.size(); ++i) {
        EXPECT_LT(knots[i - 1].raw, knots[i].raw);
        EXPECT_LT(knots[i - 1].reported, knots[i].reported);
    }
    // Round trip at the three sensitivity thresholds, accurate to 1e-6.
    for (float t : {0.18f, 0.32f, 0.5f}) EXPECT_NEAR(ImageDescriptorPrinter::reportedFromRaw(ImageDescriptorPrinter::rawFromReported(t)), t, 1e-6);
    float last = -1;
    // Walks raw distances from 0 to about 2.5 in 0.01 steps; float accumulation can leave the
    // final sample just short of 2.5, which does not matter since only strict growth between
    // neighbours is checked.
    for (float raw = 0; raw <= 2.5f; raw += 0.01f) {
        const float reported = ImageDescriptorPrinter::reportedFromRaw(raw);
        EXPECT_GT(reported, last);
        last = reported;
    }

    // Prints along one axis, so the raw distance is known: each threshold splits them where the
    // map says, the cut itself not within.
    const ImageDescriptorPrinter printer;
    // 0.4 is none of the three sensitivity thresholds, so the split is also checked at a value
    // lying between them.
    for (float t : {0.18f, 0.32f, 0.5f, 0.4f}) {
        const float cut = ImageDescriptorPrinter::rawFromReported(t);
        // b differs from a only in its first value, so moving that value 1% below or above the cut
        // must flip isWithin from true to false at the threshold t.
        const FeaturePrint a{{0.0f, 0.0f}};
        EXPECT_EQ(printer.isWithin(a, FeaturePrint{{cut * 0.99f, 0.0f}}, t), true) << t;
        EXPECT_EQ(printer.isWithin(a, FeaturePrint{{cut * 1.01f, 0.0f}}, t), false) << t;
    }
    // The revision carries the descriptor version in its millions and above, so dividing by
    // 1,000,000 recovers kDescriptorVersion; the lower six digits are not checked here.
    EXPECT_EQ(printer.revision() / 1'000'000, ImageDescriptorPrinter::kDescriptorVersion);
}

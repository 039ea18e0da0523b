/*
 * Turns a decoded image into a fixed-length print and compares prints. blocks reads the picture
 * into RGB planes of 0…1 and derives luma from them. It then computes four blocks, each from its
 * own area-averaged reduction. combine scales the two structure blocks toward unit length, weights
 * all four blocks, takes square roots of the palette and normalises the whole. Distances are
 * Euclidean and are mapped through the piecewise-linear knots, and revision hashes those knots so
 * stored prints are retired when the map changes.
 */
#include "platform/ImageDescriptorPrinter.h"

#include "platform/ImageSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {
constexpr int kLumaSide = 32;       // the DCT's input
constexpr int kFrequencies = 8;     // 8x8 lowest frequencies, DC dropped
constexpr int kGrid = 4;            // cells per side for colours and gradients
constexpr int kGradientSide = 32;   // the gradient histograms' input
constexpr int kOrientations = 8;    // over 180 degrees: a gradient and its opposite are one edge
constexpr int kPaletteSide = 64;    // the colour histogram's input
constexpr int kPaletteBins = 4;     // per colour axis

// Linear RGB planes of an image, row-major, values 0…1.
struct Planes {
    int width = 0, height = 0;
    std::vector<float> r, g, b;
};

Planes planesOf(const QImage& source)
{
    // Transparent areas count as black, the same for every copy of a picture.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Planes p;
    p.width = image.width();
    p.height = image.height();
    const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    p.r.resize(n);
    p.g.resize(n);
    p.b.resize(n);
    for (int y = 0; y < p.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < p.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
            p.r[i] = static_cast<float>(qRed(line[x])) / 255.0f;
            p.g[i] = static_cast<float>(qGreen(line[x])) / 255.0f;
            p.b[i] = static_cast<float>(qBlue(line[x])) / 255.0f;
        }
    }
    return p;
}

// For each output sample along one axis, the source samples it covers and their shares (a box
// filter with exact fractional overlaps), so a reduction averages every source pixel.
struct AxisWeights {
    std::vector<int> first;
    std::vector<std::vector<float>> shares;
};

AxisWeights axisWeights(int from, int to)
{
    AxisWeights w;
    w.first.resize(static_cast<size_t>(to));
    w.shares.resize(static_cast<size_t>(to));
    // Each output covers `step` source samples. E.g. 100 to 32 gives step 3.125, so output 1 spans
    // 3.125…6.25 and takes source 3 at 0.875/3.125 = 0.28, sources 4 and 5 at 0.32 each and source
    // 6 at 0.08, shares summing to 1.
    const double step = static_cast<double>(from) / to;
    for (int o = 0; o < to; ++o) {
        // When stretching, step is below 1: 2 to 4 gives step 0.5, and each output lies inside one
        // source sample with share 1.
        const double lo = o * step, hi = (o + 1) * step;
        const int a = static_cast<int>(std::floor(lo));
        // Clamped so a rounded-up end never reaches past the last source sample.
        const int b = std::min(from, static_cast<int>(std::ceil(hi)));
        w.first[static_cast<size_t>(o)] = a;
        auto& s = w.shares[static_cast<size_t>(o)];
        for (int i = a; i < b; ++i) s.push_back(static_cast<float>((std::min<double>(hi, i + 1) - std::max<double>(lo, i)) / step));
    }
    return w;
}

// `plane` (width x height) reduced or stretched to side x side by area averaging.
std::vector<float> resampled(const std::vector<float>& plane, int width, int height, int side)
{
    // Separable: each row is first reduced to `side` columns in `rows` (height x side), then each
    // column of that is reduced to `side` rows.
    const AxisWeights wx = axisWeights(width, side), wy = axisWeights(height, side);
    std::vector<float> rows(static_cast<size_t>(height) * static_cast<size_t>(side));
    for (int y = 0; y < height; ++y)
        for (int o = 0; o < side; ++o) {
            double sum = 0;
            const auto& s = wx.shares[static_cast<size_t>(o)];
            const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(wx.first[static_cast<size_t>(o)]);
            // shares[o] lists consecutive source samples starting at first[o], so k steps on from
            // base.
            for (size_t k = 0; k < s.size(); ++k) sum += static_cast<double>(s[k]) * plane[base + k];
            rows[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(o)] = static_cast<float>(sum);
        }
    std::vector<float> out(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int o = 0; o < side; ++o) {
        const auto& s = wy.shares[static_cast<size_t>(o)];
        for (int x = 0; x < side; ++x) {
            double sum = 0;
            for (size_t k = 0; k < s.size(); ++k)
                sum += static_cast<double>(s[k]) * rows[(static_cast<size_t>(wy.first[static_cast<size_t>(o)]) + k) * static_cast<size_t>(side) + static_cast<size_t>(x)];
            out[static_cast<size_t>(o) * static_cast<size_t>(side) + static_cast<size_t>(x)] = static_cast<float>(sum);
        }
    }
    return out;
}

std::vector<float> lumaOf(const Planes& p)
{
    std::vector<float> y(p.r.size());
    // Rec. 601 luma weights, applied to the 0…1 channel values.
    for (size_t i = 0; i < y.size(); ++i) y[i] = 0.299f * p.r[i] + 0.587f * p.g[i] + 0.114f * p.b[i];
    return y;
}

void normalise(std::vector<float>& v)
{
    double sum = 0;
    for (float x : v) sum += static_cast<double>(x) * x;
    // A zero or near-zero vector stays zero instead of being divided by its tiny length.
    if (sum <= 1e-20) {
        std::fill(v.begin(), v.end(), 0.0f);
        return;
    }
    const double scale = 1.0 / std::sqrt(sum);
    for (float& x : v) x = static_cast<float>(x * scale);
}

std::vector<float> lowFrequencies(const std::vector<float>& luma, int width, int height)
{
    const std::vector<float> small = resampled(luma, width, height, kLumaSide);
    // The DCT-II basis for the lowest kFrequencies frequencies, built once on first use. The
    // sqrt(1/N) and sqrt(2/N) factors make the transform orthonormal.
    static const auto cosines = [] {
        std::array<double, kFrequencies * kLumaSide> c{};
        for (int u = 0; u < kFrequencies; ++u)
            for (int x = 0; x < kLumaSide; ++x)
                c[static_cast<size_t>(u * kLumaSide + x)] = (u == 0 ? std::sqrt(1.0 / kLumaSide) : std::sqrt(2.0 / kLumaSide)) *
                                                            std::cos((2 * x + 1) * u * std::numbers::pi / (2.0 * kLumaSide));
        return c;
    }();
    // Rows first, then columns, keeping only the low frequencies.
    std::array<double, kLumaSide * kFrequencies> rows{};
    for (int y = 0; y < kLumaSide; ++y)
        for (int u = 0; u < kFrequencies; ++u) {
            double sum = 0;
            for (int x = 0; x < kLumaSide; ++x) sum += small[static_cast<size_t>(y * kLumaSide + x)] * cosines[static_cast<size_t>(u * kLumaSide + x)];
            rows[static_cast<size_t>(y * kFrequencies + u)] = sum;
        }
    std::vector<float> out;
    out.reserve(kFrequencies * kFrequencies - 1);
    // v runs over vertical frequencies and u over horizontal ones, so the 63 values come row by
    // row of the 8x8 grid. The (0,0) term is proportional to mean brightness.
    for (int v = 0; v < kFrequencies; ++v)
        for (int u = 0; u < kFrequencies; ++u) {
            if (u == 0 && v == 0) continue;
            double sum = 0;
            for (int y = 0; y < kLumaSide; ++y) sum += rows[static_cast<size_t>(y * kFrequencies + u)] * cosines[static_cast<size_t>(v * kLumaSide + y)];
            out.push_back(static_cast<float>(sum));
        }
    return out;
}

std::vector<float> colours(const Planes& p)
{
    const std::vector<float> r = resampled(p.r, p.width, p.height, kGrid);
    const std::vector<float> g = resampled(p.g, p.width, p.height, kGrid);
    const std::vector<float> b = resampled(p.b, p.width, p.height, kGrid);
    std::vector<float> out;
    out.reserve(kGrid * kGrid * 3);
    // Lightness and two opponent axes, so a change of brightness and one of hue move the print
    // by comparable amounts. Absolute, not rescaled: a darker copy is a different copy.
    for (size_t i = 0; i < r.size(); ++i) {
        // E.g. a cell of pure red (1,0,0) gives lightness 1/3, red-green 1 and yellow-blue 0.5,
        // each then divided by 4.
        out.push_back((r[i] + g[i] + b[i]) / 3.0f);
        out.push_back(r[i] - g[i]);
        out.push_back((r[i] + g[i]) / 2.0f - b[i]);
    }
    // Each of the 48 values lies within -1…1, so after dividing by 4 the block's length is at most
    // sqrt(48)/4, about 1.73.
    for (float& x : out) x /= static_cast<float>(kGrid);
    return out;
}

std::vector<float> gradients(const std::vector<float>& luma, int width, int height)
{
    const std::vector<float> img = resampled(luma, width, height, kGradientSide);
    std::vector<float> out(kGrid * kGrid * kOrientations, 0.0f);
    // 8x8 pixels per cell.
    constexpr int cell = kGradientSide / kGrid;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kGradientSide - 1);
        y = std::clamp(y, 0, kGradientSide - 1);
        return img[static_cast<size_t>(y * kGradientSide + x)];
    };
    for (int y = 0; y < kGradientSide; ++y)
        for (int x = 0; x < kGradientSide; ++x) {
            // Central differences. Because `at` clamps coordinates, an edge pixel takes a
            // one-sided difference against itself.
            const float gx = at(x + 1, y) - at(x - 1, y);
            const float gy = at(x, y + 1) - at(x, y - 1);
            const float magnitude = std::sqrt(gx * gx + gy * gy);
            if (magnitude <= 0) continue;
            double angle = std::atan2(static_cast<double>(gy), static_cast<double>(gx));
            // Angles are folded into 0…pi, so a gradient and its reverse land in the same
            // orientation.
            if (angle < 0) angle += std::numbers::pi;
            // Shared between the two nearest orientations.
            const double pos = angle / std::numbers::pi * kOrientations - 0.5;
            const int lo = static_cast<int>(std::floor(pos));
            const float share = static_cast<float>(pos - lo);
            const int base = ((y / cell) * kGrid + x / cell) * kOrientations;
            out[static_cast<size_t>(base + (lo + kOrientations) % kOrientations)] += magnitude * (1.0f - share);
            out[static_cast<size_t>(base + (lo + 1) % kOrientations)] += magnitude * share;
        }
    return out;
}

// Where a value 0…1 falls among `bins` bins: the lower bin and the share of the upper one.
std::pair<int, float> softBin(float value, int bins)
{
    // Bin k's centre sits at (k+0.5)/bins. E.g. 0.6 with 4 bins gives pos 1.9: lower bin 1 keeps
    // 0.1 and upper bin 2 takes 0.9. A value of 0 gives lower bin -1, which the caller clamps.
    const float pos = std::clamp(value, 0.0f, 1.0f) * static_cast<float>(bins) - 0.5f;
    const int lo = static_cast<int>(std::floor(pos));
    return {lo, pos - static_cast<float>(lo)};
}

std::vector<float> palette(const Planes& p)
{
    const std::vector<float> r = resampled(p.r, p.width, p.height, kPaletteSide);
    const std::vector<float> g = resampled(p.g, p.width, p.height, kPaletteSide);
    const std::vector<float> b = resampled(p.b, p.width, p.height, kPaletteSide);
    std::vector<float> out(kPaletteBins * kPaletteBins * kPaletteBins, 0.0f);
    // Lightness and the two opponent axes again, each spread over its two nearest bins.
    for (size_t i = 0; i < r.size(); ++i) {
        // The two opponent axes run -1…1 and are shifted and halved into 0…1 before binning.
        const float axes[3] = {(r[i] + g[i] + b[i]) / 3.0f, (r[i] - g[i] + 1.0f) / 2.0f, ((r[i] + g[i]) / 2.0f - b[i] + 1.0f) / 2.0f};
        std::pair<int, float> bins[3];
        for (int a = 0; a < 3; ++a) bins[a] = softBin(axes[a], kPaletteBins);
        // Trilinear spread: each of the 8 corners takes the product of three axis shares, so every
        // pixel adds exactly 1 in total.
        for (int corner = 0; corner < 8; ++corner) {
            float weight = 1;
            int index = 0;
            for (int a = 0; a < 3; ++a) {
                const bool upper = (corner >> a) & 1;
                const int bin = bins[a].first + (upper ? 1 : 0);
                weight *= upper ? bins[a].second : 1.0f - bins[a].second;
                // Beyond the outer bins the share stays in the outer bin.
                index = index * kPaletteBins + std::clamp(bin, 0, kPaletteBins - 1);
            }
            out[static_cast<size_t>(index)] += weight;
        }
    }
    // Divided by the 4096 pixels of the reduction, so the histogram sums to 1.
    for (float& x : out) x /= static_cast<float>(r.size());
    return out;
}

// `v` scaled to unit length, or shorter when its length is below about `floor`.
void shrinkToUnit(std::vector<float>& v, float floor)
{
    double sum = 0;
    for (float x : v) sum += static_cast<double>(x) * x;
    // floor² is added to the energy. A block much longer than floor ends near unit length, while a
    // much shorter one is scaled by about 1/floor. E.g. with floor 0.5, a block of length 0.1 ends
    // at about 0.196.
    const double scale = 1.0 / std::sqrt(sum + static_cast<double>(floor) * floor + 1e-30);
    for (float& x : v) x = static_cast<float>(x * scale);
}
}  // namespace

// Fitted on the labelled photo set; see docs/photo-descriptor.md.
const ImageDescriptorPrinter::Weights ImageDescriptorPrinter::kWeights = {1.0f, 1.0f, 1.5f, 3.0f, 0.5f, 2.0f};

const std::array<ImageDescriptorPrinter::Knot, 5>& ImageDescriptorPrinter::knots()
{
    // Both columns must strictly increase, since both mappings divide by the gap between
    // neighbouring knots.
    static const std::array<Knot, 5> k = {{{0.0f, 0.0f}, {0.0280f, 0.18f}, {0.2470f, 0.32f}, {0.5467f, 0.5f}, {2.0f, 1.0f}}};
    return k;
}

int64_t ImageDescriptorPrinter::revision() const
{
    // FNV-1a over the knots' bytes, so refitting them retires every cached print.
    uint64_t hash = 1469598103934665603ull;
    for (const Knot& k : knots())
        for (float f : {k.raw, k.reported}) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i) {
                hash ^= (bits >> (8 * i)) & 0xff;
                hash *= 1099511628211ull;
            }
        }
    // The version sits in the millions, with the hash's last six digits below it. E.g. version 1
    // and a hash ending in 123456 give 1123456.
    return kDescriptorVersion * 1'000'000 + static_cast<int64_t>(hash % 1'000'000);
}

ImageDescriptorPrinter::Blocks ImageDescriptorPrinter::blocks(const QImage& image)
{
    const Planes p = planesOf(image);
    const std::vector<float> luma = lumaOf(p);
    // Luma is computed once and shared by the low-frequency and gradient blocks.
    return {lowFrequencies(luma, p.width, p.height), colours(p), gradients(luma, p.width, p.height), palette(p)};
}

FeaturePrint ImageDescriptorPrinter::combine(const Blocks& b, const Weights& w)
{
    // Copies, since only the two structure blocks are rescaled. The colours and palette go in at
    // their own scale.
    std::vector<float> low = b.lowFrequencies, grad = b.gradients;
    shrinkToUnit(low, w.lowFrequencyFloor);
    shrinkToUnit(grad, w.gradientFloor);
    FeaturePrint print;
    print.values.reserve(kDimension);
    for (float x : low) print.values.push_back(x * w.lowFrequencies);
    for (float x : b.colours) print.values.push_back(x * w.colours);
    for (float x : grad) print.values.push_back(x * w.gradients);
    // Square roots of the shares: histograms compare best by the Hellinger distance.
    for (float x : b.palette) print.values.push_back(std::sqrt(std::max(0.0f, x)) * w.palette);
    // After this, every print that is not all zero has unit length, so raw distances between such
    // prints lie within 0…2.
    normalise(print.values);
    return print;
}

std::optional<FeaturePrint> ImageDescriptorPrinter::compute(const std::string& path, const FileIdentity* expected) const
{
    const QImage image = ImageSource::decode(path, kDecodeSide, expected);
    // A failed decode gives no print, rather than a print of an empty image.
    if (image.isNull()) return std::nullopt;
    return describe(image);
}

std::optional<float> ImageDescriptorPrinter::rawDistance(const FeaturePrint& a, const FeaturePrint& b)
{
    // Prints of different lengths, or empty ones, cannot be compared.
    if (a.values.size() != b.values.size() || a.values.empty()) return std::nullopt;
    double sum = 0;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const double d = static_cast<double>(a.values[i]) - b.values[i];
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

float ImageDescriptorPrinter::reportedFromRaw(float raw)
{
    const auto& k = knots();
    // Zero and negative raw distances map to 0.
    if (raw <= 0) return 0;
    size_t i = 1;
    while (i + 1 < k.size() && raw > k[i].raw) ++i;
    const Knot& a = k[i - 1];
    const Knot& b = k[i];
    return a.reported + (raw - a.raw) * (b.reported - a.reported) / (b.raw - a.raw);
}

float ImageDescriptorPrinter::rawFromReported(float reported)
{
    const auto& k = knots();
    // Non-positive inputs pass through unchanged.
    if (reported <= 0) return reported;
    size_t i = 1;
    while (i + 1 < k.size() && reported > k[i].reported) ++i;
    const Knot& a = k[i - 1];
    const Knot& b = k[i];
    return a.raw + (reported - a.reported) * (b.raw - a.raw) / (b.reported - a.reported);
}

std::optional<float> ImageDescriptorPrinter::distance(const FeaturePrint& a, const FeaturePrint& b) const
{
    const auto raw = rawDistance(a, b);
    if (!raw) return std::nullopt;
    return reportedFromRaw(*raw);
}

std::optional<bool> ImageDescriptorPrinter::isWithin(const FeaturePrint& a, const FeaturePrint& b, float threshold) const
{
    if (a.values.size() != b.values.size() || a.values.empty()) return std::nullopt;
    // The three sensitivities' cuts are worked out once; any other threshold on the spot.
    static const std::array<std::pair<float, float>, 3> cuts = [] {
        std::array<std::pair<float, float>, 3> c{};
        const float thresholds[3] = {0.18f, 0.32f, 0.5f};
        for (size_t i = 0; i < 3; ++i) {
            const float raw = rawFromReported(thresholds[i]);
            c[i] = {thresholds[i], raw * raw};
        }
        return c;
    }();
    // A non-positive threshold admits nothing.
    if (threshold <= 0) return false;
    float cutSquared = -1;
    for (const auto& [t, cut] : cuts)
        if (t == threshold) cutSquared = cut;
    if (cutSquared < 0) {
        const float raw = rawFromReported(threshold);
        cutSquared = raw * raw;
    }
    double sum = 0;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const double d = static_cast<double>(a.values[i]) - b.values[i];
        sum += d * d;
    }
    // Strictly below the cut: a pair exactly at the threshold is not within it.
    return sum < static_cast<double>(cutSquared);
}

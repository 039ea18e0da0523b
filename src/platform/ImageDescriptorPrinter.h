// Our own image descriptor, in place of a platform feature print: from the upright decode at most
// 256 px on its longer edge, the low frequencies of the luma (an 8x8 DCT of a 32x32 reduction,
// without its DC term), a 4x4 grid of mean colours, a 4x4 grid of gradient-orientation histograms
// and a colour histogram of the whole picture (which a moved frame keeps), each block normalised
// and weighted, the whole L2-normalised. The raw distance is
// Euclidean; the reported one maps it through knots fitted on a labelled photo set (see
// docs/photo-descriptor.md) so the sensitivities 0.18, 0.32 and 0.5 keep their meaning. Pure and
// deterministic; safe from any thread.
#pragma once

#include "platform/FeaturePrinter.h"

#include <QImage>
#include <array>

class ImageDescriptorPrinter final : public FeaturePrinter {
public:
    // Raised by hand whenever the computation of a print changes; the knots are folded into
    // revision() on their own.
    static constexpr int64_t kDescriptorVersion = 1;
    static constexpr int kDecodeSide = 256;
    static constexpr size_t kDimension = 63 + 48 + 128 + 64;

    // A point of the distance map: raw distance -> reported distance.
    struct Knot {
        float raw;
        float reported;
    };
    // (0, 0), the fitted raw cuts sent to 0.18, 0.32 and 0.5, and the largest raw distance of two
    // unit vectors sent to 1.
    static const std::array<Knot, 5>& knots();

    int64_t revision() const override;
    std::optional<FeaturePrint> compute(const std::string& path, const FileIdentity* expected = nullptr) const override;
    std::optional<float> distance(const FeaturePrint& a, const FeaturePrint& b) const override;
    std::optional<bool> isWithin(const FeaturePrint& a, const FeaturePrint& b, float threshold) const override;

    // The four blocks of a decoded image (any size; compute() decodes at kDecodeSide), before
    // they are scaled and weighted into one print.
    struct Blocks {
        std::vector<float> lowFrequencies;  // 63 AC terms of an orthonormal DCT
        std::vector<float> colours;         // 4x4 cells x (lightness, red-green, yellow-blue)
        std::vector<float> gradients;       // 4x4 cells x 8 orientations, summed magnitudes
        std::vector<float> palette;         // 4x4x4 colour histogram, summing to 1
    };
    // Block weights, and the energies below which the structure blocks shrink instead of being
    // blown up to full length (a nearly flat picture would otherwise be all noise).
    struct Weights {
        float lowFrequencies, colours, gradients, palette;
        float lowFrequencyFloor, gradientFloor;
    };
    static const Weights kWeights;
    static Blocks blocks(const QImage& image);
    static FeaturePrint combine(const Blocks& blocks, const Weights& weights = kWeights);
    static FeaturePrint describe(const QImage& image) { return combine(blocks(image)); }
    // Euclidean distance of two prints of one dimension; none otherwise.
    static std::optional<float> rawDistance(const FeaturePrint& a, const FeaturePrint& b);
    // The knot map and its inverse; both strictly increasing, extended beyond the last knot.
    static float reportedFromRaw(float raw);
    static float rawFromReported(float reported);
};

// What Similar Photos asks of an image descriptor: a print per readable image, a distance between
// two prints on the scale the sensitivities are given in (0.18, 0.32, 0.5), the one question the
// grouping asks ("is b within `threshold` of a?"), and a revision that changes whenever prints or
// distances would. The real printer is ImageDescriptorPrinter; tests pass a table-driven one.
// Implementations are called from many threads at once.
#pragma once

#include "platform/WalkedItem.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FeaturePrint {
    std::vector<float> values;
    bool operator==(const FeaturePrint&) const = default;
};

class FeaturePrinter {
public:
    virtual ~FeaturePrinter() = default;

    virtual int64_t revision() const = 0;
    // The print of the image in the file at `path`; none when it cannot be read. With `expected`,
    // only while the file there is still that one (ImageSource's rule).
    virtual std::optional<FeaturePrint> compute(const std::string& path, const FileIdentity* expected) const = 0;
    // The distance between two prints; none when they cannot be compared.
    virtual std::optional<float> distance(const FeaturePrint& a, const FeaturePrint& b) const = 0;
    // Whether distance(a, b) is strictly below `threshold`; none when they cannot be compared.
    virtual std::optional<bool> isWithin(const FeaturePrint& a, const FeaturePrint& b, float threshold) const = 0;

    // The bytes a print is stored as ("printData"): the magic "TFPR", the format version and the
    // dimension (each a little-endian 32-bit unsigned integer), then the values as little-endian
    // 32-bit floats.
    static QByteArray encode(const FeaturePrint& print);
    // None unless the bytes are exactly one print of this format whose values are all finite.
    static std::optional<FeaturePrint> decode(const QByteArray& bytes);
    static constexpr uint32_t kEncodingVersion = 1;
    static constexpr uint32_t kMaxDimension = 4096;
};

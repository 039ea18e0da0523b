/*
 * Turns a FeaturePrint into bytes and back: a 12-byte header (magic, version, dimension) followed
 * by each float's bits as a little-endian 32-bit word. decode checks each header field and the
 * exact length in turn, then each value, and refuses any mismatch.
 */
#include "platform/FeaturePrinter.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {
constexpr char kMagic[4] = {'T', 'F', 'P', 'R'};
constexpr qsizetype kHeaderSize = 12;

void appendU32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
uint32_t readU32(const char* p) { return qFromLittleEndian<uint32_t>(p); }
}  // namespace

QByteArray FeaturePrinter::encode(const FeaturePrint& print)
{
    QByteArray out;
    // The exact size: 12 bytes plus 4 per value, so 512 values take 2060 bytes.
    out.reserve(kHeaderSize + static_cast<qsizetype>(print.values.size()) * 4);
    out.append(kMagic, 4);
    appendU32(out, kEncodingVersion);
    appendU32(out, static_cast<uint32_t>(print.values.size()));
    for (float v : print.values) {
        uint32_t bits;
        // memcpy copies the float's bits without conversion, so a NaN is written as it is, but
        // decode then refuses it.
        std::memcpy(&bits, &v, 4);
        appendU32(out, bits);
    }
    return out;
}

std::optional<FeaturePrint> FeaturePrinter::decode(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, 4) != 0) return std::nullopt;
    if (readU32(bytes.constData() + 4) != kEncodingVersion) return std::nullopt;
    const uint32_t dimension = readU32(bytes.constData() + 8);
    // Bounding the dimension first keeps 12 + 4 × dimension small; any extra or missing bytes then
    // fail the exact size check.
    if (dimension == 0 || dimension > kMaxDimension) return std::nullopt;
    if (bytes.size() != kHeaderSize + static_cast<qsizetype>(dimension) * 4) return std::nullopt;
    FeaturePrint print;
    print.values.resize(dimension);
    for (uint32_t i = 0; i < dimension; ++i) {
        const uint32_t bits = readU32(bytes.constData() + kHeaderSize + 4 * i);
        float v;
        std::memcpy(&v, &bits, 4);
        // A single infinite or NaN value refuses the whole print.
        if (!std::isfinite(v)) return std::nullopt;
        print.values[i] = v;
    }
    return print;
}

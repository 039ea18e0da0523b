/*
 * Turns a signed byte count into text in powers of 1000. Magnitudes under 1000 are written as
 * bytes. Larger ones try KB, MB, GB, TB and PB in turn, each rounded to that unit's decimals
 * through NumberText and stripped of trailing zeros.
 */
#include "foundation/FileStyleByteFormatter.h"

#include "foundation/NumberText.h"

#include <charconv>

namespace FileStyleByteFormatter {

namespace {
// Only text with a point is trimmed: "1.50" becomes "1.5" and "2.00" becomes "2", while "100"
// keeps its zeros.
std::string trimmed(std::string text)
{
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}
}  // namespace

QString format(int64_t bytes)
{
    if (bytes == 0) return QStringLiteral("Zero KB");
    const bool negative = bytes < 0;
    // Negating through unsigned keeps the most negative int64 from overflowing.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude == 1) return sign + QStringLiteral("1 byte");
    if (magnitude < 1000) return sign + QString::number(magnitude) + QStringLiteral(" bytes");

    struct Unit {
        const char* text;
        int decimals;
    };
    static constexpr Unit kUnits[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}};
    double divisor = 1000.0;
    for (size_t i = 0; i < std::size(kUnits); ++i, divisor *= 1000.0) {
        const Unit& unit = kUnits[i];
        const double value = static_cast<double>(magnitude) / divisor;
        const std::string text = NumberText::fixedStd(value, unit.decimals);
        // Move up while the rounded figure would read 1000 or more; PB is the last unit.
        double rounded = 0;
        std::from_chars(text.data(), text.data() + text.size(), rounded);
        // For example, 999,999 bytes is 999.999 KB, which rounds to "1000", so the loop moves on
        // to MB. There 0.999999 rounds to "1.0" and is trimmed to "1 MB".
        if (rounded >= 1000.0 && i + 1 < std::size(kUnits)) continue;
        return sign + QString::fromStdString(trimmed(text)) + QLatin1Char(' ') + QLatin1String(unit.text);
    }
    return {};
}

}  // namespace FileStyleByteFormatter

/*
 * Turns numbers into text with std::to_chars, with no locale involved. It offers fixed decimals,
 * the shortest round-trip form and thousands grouped with commas.
 */
#include "foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace NumberText {

std::string fixedStd(double value, int decimals)
{
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return std::isnan(value) ? "nan" : "inf";
    return std::string(buf, r.ptr);
}

QString fixed(double value, int decimals) { return QString::fromStdString(fixedStd(value, decimals)); }

std::string shortest(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

QString grouped(int64_t value)
{
    const bool negative = value < 0;
    // Through unsigned so the most negative value does not overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit after the first whose count of remaining digits is a
        // multiple of three. For 1234567 (seven digits) that is before indexes 1 and 4, giving
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

}  // namespace NumberText

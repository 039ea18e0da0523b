/*
 * Turns a byte count into the text most screens show, using the largest power-of-1024 unit the
 * count reaches and choosing the number of decimals from the unrounded value.
 */
#include "foundation/ByteFormatter.h"

#include "foundation/NumberText.h"

namespace ByteFormatter {

QString format(uint64_t bytes)
{
    struct Unit {
        const char* text;
        uint64_t threshold;
    };
    static constexpr Unit kUnits[] = {
        {"TB", 1099511627776ULL}, {"GB", 1073741824ULL}, {"MB", 1048576ULL}, {"KB", 1024ULL}};
    // Units run largest first, so the first one not above the count wins: 1536 bytes skips TB, GB
    // and MB, gives 1.5 KB, and takes two decimals because 1.5 is below 10.
    for (const Unit& unit : kUnits) {
        if (unit.threshold > bytes) continue;
        const double value = static_cast<double>(bytes) / static_cast<double>(unit.threshold);
        const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
        return NumberText::fixed(value, decimals) + QLatin1Char(' ') + QLatin1String(unit.text);
    }
    return QString::number(bytes) + QStringLiteral(" B");
}

}  // namespace ByteFormatter

/*
 * Pins the text produced by the two byte formatters and by the locale-free number helpers.
 * ByteFormatter uses 1024-based units with a precision set by band, while FileStyleByteFormatter
 * uses 1000-based units and trims trailing zeros. NumberText is also checked under a comma-decimal
 * locale.
 */
#include "foundation/ByteFormatter.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/NumberText.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(ByteFormatter, ExamplesAndBandEdges)
{
    // Precision follows the value before rounding. 10239 is 9.999 KB, below 10, so it gets two
    // decimals and shows 10.00. 102399 is 99.999 KB, so it gets one decimal and shows 100.0.
    // UINT64_MAX stays in TB, the top unit.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {10239, "10.00 KB"},  // precision is chosen before rounding
        {10240, "10.0 KB"},
        {102399, "100.0 KB"},
        {102400, "100 KB"},
        {1048575, "1024 KB"},  // the next unit starts at its threshold only
        {1048576, "1.00 MB"},
        {123456789, "118 MB"},
        {1073741823, "1024 MB"},
        {1073741824, "1.00 GB"},
        {5ULL * 1099511627776ULL, "5.00 TB"},
        {UINT64_MAX, "16777216 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ByteFormatter::format(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(FileStyleByteFormatter, UnitsPrecisionAndTrimming)
{
    // Counts below 1000 are spelled out in bytes. KB shows whole numbers and MB one decimal, so
    // 12340000 gives 12.3 MB. 999950000 is 999.95 MB, which would round to 1000.0 MB, so it moves
    // up to GB.
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999499, "999 KB"},
        {999999, "1 MB"},  // 1000 KB would show, so the next unit is taken
        {1500000, "1.5 MB"},
        {1000000, "1 MB"},
        {12340000, "12.3 MB"},
        {999950000, "1 GB"},
        {2000000000, "2 GB"},
        {1234567890, "1.23 GB"},
        {1200000000, "1.2 GB"},
        {5000000000000, "5 TB"},
        {2500000000000000, "2.5 PB"},
        {INT64_MAX, "9223.37 PB"},  // PB is the last unit
    };
    for (const auto& c : cases) EXPECT_EQ(FileStyleByteFormatter::format(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(NumberText, IgnoresTheLocale)
{
    // Saves the current numeric locale so it can be restored after the comma-locale checks.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // Where a comma locale exists, it must change nothing.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(NumberText::fixed(1.5, 2), QStringLiteral("1.50"));
    EXPECT_EQ(ByteFormatter::format(1536), QStringLiteral("1.50 KB"));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(NumberText::grouped(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(NumberText::grouped(-1000), QStringLiteral("-1,000"));
    EXPECT_EQ(NumberText::grouped(999), QStringLiteral("999"));
    EXPECT_EQ(NumberText::shortest(0.1), "0.1");
}

// Number texts that look the same whatever the user's locale: "." as decimal point, no grouping,
// correctly rounded (std::to_chars), so stored and shown figures never depend on LANG.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace NumberText {
// Like printf's "%.<decimals>f".
QString fixed(double value, int decimals);
std::string fixedStd(double value, int decimals);
// Shortest text that reads back as the same double ("0.1", "787000000.25", "7").
std::string shortest(double value);
// Whole number with "," between groups of three digits: 1234567 -> "1,234,567".
QString grouped(int64_t value);
}  // namespace NumberText

// The file-style byte text (powers of 1000) of the progress bar, the quarantine and the duplicates
// screens: "Zero KB", "1 byte", "N bytes", then KB (no decimals), MB (one), GB and up (two), with
// trailing zeros dropped.
#pragma once

#include <QString>
#include <cstdint>

namespace FileStyleByteFormatter {
QString format(int64_t bytes);
}

// The byte text of most screens: powers of 1024, "B"/"KB"/"MB"/"GB"/"TB", precision picked from
// the unrounded value. Pure; callable from any thread.
#pragma once

#include <QString>
#include <cstdint>

namespace ByteFormatter {
QString format(uint64_t bytes);
}

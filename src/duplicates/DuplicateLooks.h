// Looks shared by the duplicates screen's parts: "Scan Again" and "Clear" have one label design and
// differ only in text and side padding.
#pragma once

#include "kit/TintedButton.h"

namespace DuplicateLooks {
// 12-point medium primary text on the light surface, padded `padH` at the sides and 8 above and below.
TintedButton::Look surfaceButton(double padH);
}  // namespace DuplicateLooks

/*
 * Builds the one label design the duplicates screen's surface buttons share; callers choose only
 * the side padding, and font, radius and colours stay fixed.
 */
#include "duplicates/DuplicateLooks.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"

namespace DuplicateLooks {

TintedButton::Look surfaceButton(double padH)
{
    TintedButton::Look look;
    look.font = AppFonts::font(12, QFont::Medium);
    look.padH = padH;
    look.padV = 8;
    look.radius = 8;
    look.fill = ColorPalette::surfaceLight();
    look.content = ColorPalette::primaryText();
    return look;
}

}  // namespace DuplicateLooks

#include "scanner/ChartToggleButton.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

ChartToggleButton::ChartToggleButton(const QString& icon, const QString& label, bool isActive,
                                     std::function<void()> action, QWidget* parent)
    : PlainSymbolButton(icon, label, lookFor(isActive), std::move(action), parent), isActive_(isActive)
{
}

void ChartToggleButton::setActive(bool isActive)
{
    if (isActive == isActive_) return;
    isActive_ = isActive;
    setLook(lookFor(isActive));
}

PlainSymbolButton::Look ChartToggleButton::lookFor(bool isActive)
{
    Look look;
    look.symbolPointSize = 9;
    look.font = AppFonts::font(10, QFont::Medium);
    look.spacing = 4;
    look.padH = 10;
    look.padV = 4;
    look.content = isActive ? ColorPalette::accent() : ColorPalette::subtleText();
    look.fill = isActive ? SystemColors::opacity(ColorPalette::accent(), 0.12) : QColor(Qt::transparent);
    look.stroke = isActive ? SystemColors::opacity(ColorPalette::accent(), 0.3) : QColor(Qt::transparent);
    look.strokeWidth = 1;
    return look;
}

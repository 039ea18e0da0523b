/*
 * Builds a CapsuleLabelButton in one small style, fills its content and busy state from the
 * constructor's arguments, and runs the stored action on click.
 */
#include "kit/CapsuleActionButton.h"

#include "kit/AppFonts.h"

namespace {
CapsuleLabelButton::Style actionButtonStyle()
{
    // Symbol at 9, idle label semibold 11, busy label medium 11; the colour fills at 0.15 idle and
    // 0.08 busy.
    return {9.0, AppFonts::font(11, QFont::DemiBold), AppFonts::font(11, QFont::Medium), 0.15, 0.08};
}
}  // namespace

CapsuleActionButton::CapsuleActionButton(const QString& label, const QString& icon, const QString& busyLabel,
                                         const QColor& color, bool isBusy, std::function<void()> action,
                                         QWidget* parent)
    : CapsuleLabelButton(actionButtonStyle(), parent), action_(std::move(action))
{
    setContent(label, busyLabel, icon, color);
    setBusy(isBusy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // setBusy also disables the button, so this is a second gate; an empty action does
        // nothing.
        if (!this->isBusy() && action_) action_();
    });
}

// Brings a widget in with a fade along a motion: the card screens' swaps between placeholder, empty
// state and list. The opacity effect is dropped once the widget is fully shown, so it costs no
// painting afterwards; with animations off, or where the fade would nest in another effect
// (EffectNesting), the widget simply appears.
#pragma once

#include "kit/Motion.h"

class QWidget;

namespace FadeIn {
void start(QWidget* widget, const Motion& motion);
}

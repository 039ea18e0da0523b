// One choice of the scanner's chart switcher: a symbol and a caption, drawn as an accent pill
// while active and as a plain grey caption otherwise. The screen decides what a click changes and
// whether the look moves to its new state along a motion.
#pragma once

#include "kit/Motion.h"
#include "scanner/PlainSymbolButton.h"

#include <optional>

class AnimatedValue;

class ChartToggleButton : public PlainSymbolButton {
    Q_OBJECT
public:
    ChartToggleButton(const QString& icon, const QString& label, bool isActive, std::function<void()> action,
                      QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    // Without a motion the look changes at once.
    void setActive(bool isActive, const std::optional<Motion>& motion = std::nullopt);

    static Look lookFor(bool isActive);
    // Between the two looks: 0 inactive, 1 active (a spring may pass either end a little).
    static Look lookAt(double activeness);

private:
    bool isActive_;
    AnimatedValue* activeness_;
};

// One choice of the scanner's chart switcher: a symbol and a caption, drawn as an accent pill
// while active and as a plain grey caption otherwise. The screen decides what a click changes.
#pragma once

#include "scanner/PlainSymbolButton.h"

class ChartToggleButton : public PlainSymbolButton {
    Q_OBJECT
public:
    ChartToggleButton(const QString& icon, const QString& label, bool isActive, std::function<void()> action,
                      QWidget* parent = nullptr);

    bool isActive() const { return isActive_; }
    void setActive(bool isActive);

    static Look lookFor(bool isActive);

private:
    bool isActive_;
};

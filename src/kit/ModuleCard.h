// The card of the card-based module screens: content with 14 of padding on a faint rounded
// rectangle with a hairline border, tinted when emphasized. A change of emphasis eases between the
// two looks; a card whose emphasis never changes builds no animation. moduleCard() wraps a widget
// in one. The card owns its content; the screen owns the card.
#pragma once

#include "kit/EasedFlag.h"
#include "kit/Motion.h"

#include <QColor>
#include <QWidget>
#include <optional>

class QVBoxLayout;

class ModuleCard : public QWidget {
    Q_OBJECT
public:
    explicit ModuleCard(std::optional<QColor> tint = std::nullopt, bool emphasized = false, QWidget* parent = nullptr);

    // The layout the card's content goes into (14 of padding on every side).
    QVBoxLayout* contentLayout() const { return layout_; }
    void setTint(std::optional<QColor> tint);
    // Eases to the new look when the card is shown and `animated`; a card reused for another item
    // passes false so it does not ease from the other item's look.
    void setEmphasized(bool emphasized, bool animated = true);
    bool isEmphasized() const { return emphasis_.isOn(); }
    // Where the look is drawn now, from plain (0) to emphasized (1).
    double emphasis() const { return emphasis_.level(); }
    // Shows the moment `seconds` into a running change of emphasis (pictures of the motion, tests).
    void seekEmphasis(double seconds) { emphasis_.seek(seconds); }
    // The colours drawn now (between the two looks while easing).
    QColor fillColor() const;
    QColor borderColor() const;

    static constexpr int kPadding = 14;
    static constexpr double kCornerRadius = 12;
    static Motion emphasisMotion() { return Motion::easeOut(0.15); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor emphasizedTint() const;

    QVBoxLayout* layout_;
    std::optional<QColor> tint_;
    EasedFlag emphasis_;
};

// Puts `content` into a new card.
ModuleCard* moduleCard(QWidget* content, std::optional<QColor> tint, bool emphasized);

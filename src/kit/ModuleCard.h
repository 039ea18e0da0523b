// The card of the card-based module screens: content with 14 of padding on a faint rounded
// rectangle with a hairline border, tinted when emphasized. moduleCard() wraps a widget in one.
// The card owns its content; the screen owns the card.
#pragma once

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
    void setEmphasized(bool emphasized);
    QColor fillColor() const;
    QColor borderColor() const;

    static constexpr int kPadding = 14;
    static constexpr double kCornerRadius = 12;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* layout_;
    std::optional<QColor> tint_;
    bool emphasized_;
};

// Puts `content` into a new card.
ModuleCard* moduleCard(QWidget* content, std::optional<QColor> tint, bool emphasized);

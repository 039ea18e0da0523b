// The small pieces every settings tab is built from: the section header, the switch row, the
// divider line, the numbered step row and the dark card, plus the description line, title column,
// rounded panels and preset chips the tabs share. Builders only; each piece is owned by the tab it
// is placed in.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class PaintedButton;
class QLabel;
class QVBoxLayout;
class ToggleSwitch;

namespace SettingsComponents {
// A two-way binding to a Boolean of the caller's.
struct BoolBinding {
    std::function<bool()> get;
    std::function<void(bool)> set;
};

// A rounded, outlined surface holding a vertical stack of the caller's items.
class Panel : public QWidget {
    Q_OBJECT
public:
    struct Style {
        double radius;
        QColor fill;
        QColor outline;  // 1 wide
        int padding;
        int spacing;
    };
    explicit Panel(const Style& style, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    const Style& style() const { return style_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style style_;
    QVBoxLayout* column_;
};

// A switch with its label at the leading end and the switch at the trailing end (no label: the
// switch alone); it shows the binding's value after every refresh() and writes the binding when
// flipped.
class ToggleRow : public QWidget {
    Q_OBJECT
public:
    ToggleRow(QWidget* label, const QColor& tint, BoolBinding isOn, QWidget* parent = nullptr);
    ToggleSwitch* toggle() const { return toggle_; }
    void refresh();

private:
    BoolBinding isOn_;
    ToggleSwitch* toggle_;
};

// The symbol at 14 beside the title at 18 bold: the first item of every tab.
QWidget* sectionHeader(const QString& title, const QString& icon, const QColor& color);
// A blue switch row labelled with a title and a subtitle.
ToggleRow* settingsToggle(const QString& title, const QString& subtitle, BoolBinding isOn);
// A faint line across the width.
QWidget* settingsDivider();
// A green numbered badge beside a text.
QWidget* stepRow(int number, const QString& text);
// The dark card: the items in a stack 14 apart, padded 16.
Panel* settingsCard(const QList<QWidget*>& content);

// The tab's description under its header, 4 above the next item.
QLabel* descriptionLine(const QString& text);
// A title at 13 medium over a subtitle at 10.
QWidget* titleColumn(const QString& title, const QString& subtitle);
// A 36-wide badge: the symbol over its colour at 0.1, on a circle or a rounded square (radius 8).
// The icon and colour are read at each paint, so a badge can follow a state.
enum class BadgeShape { circle, roundedSquare };
QWidget* badge(std::function<QString()> icon, std::function<QColor()> color, double symbolPoints, BadgeShape shape);
// A horizontal row of widgets, vertically centred, `spacing` apart; a nullptr item is a flexible space.
QWidget* row(const QList<QWidget*>& items, int spacing);
// A plain button drawn as its label: an optional symbol and the button's text, on an optional
// capsule or rounded rectangle. Disabled, it is drawn at 0.4.
struct ButtonLook {
    QFont font;
    QColor textColor;
    int padH = 0;
    int padV = 0;
    QString symbol;
    double symbolPoints = 0;
    int gap = 0;
    QColor fill = Qt::transparent;
    QColor outline = Qt::transparent;
    double radius = -1;  // below 0: a capsule
};
// `look` is read at each paint; call fitLabelButton() when the text or look changes its size.
PaintedButton* labelButton(const QString& text, std::function<ButtonLook()> look, std::function<void()> action);
void fitLabelButton(PaintedButton* button, const ButtonLook& look);
// A preset chip tinted when isSelected() (read at each paint: call update() when it may change).
PaintedButton* presetChip(const QString& label, const QColor& tint, std::function<bool()> isSelected,
                          std::function<void()> action);
}  // namespace SettingsComponents

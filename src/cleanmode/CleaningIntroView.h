// What the Clean Mode screen shows while input is not locked: the cleaning reminder when one is
// due, the hero icon, what Clean Mode does, how to get out again, the choice of cleaning style and
// "Activate Cleaning Mode". Keeps no state: it reads the settings store (redrawing when it changes),
// writes the screen's style and pulse flags through bindings and hands the button to the screen.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class PaintedButton;
class QLabel;
class SegmentedPills;

class CleaningIntroView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Clean Mode");
    static inline const QString kSubtitle =
        QStringLiteral("Lock keyboard and trackpad to safely\nclean your Mac's screen and surface.");
    static inline const QString kHintDetail = QStringLiteral("to deactivate and unlock your Mac");
    static inline const QString kKeyboardStyle = QStringLiteral("Keyboard & Surface");
    static inline const QString kScreenStyle = QStringLiteral("Screen Cleaning");
    static inline const QString kStyleNote =
        QStringLiteral("The screen goes completely black so smudges and dust are clearly visible.");
    static inline const QString kActivate = QStringLiteral("Activate Cleaning Mode");
    static constexpr double kColumnWidth = 380;

    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    struct Feature {
        QString icon;
        QColor color;
        QString title;
        QString description;
    };
    static const std::vector<Feature>& features();

    CleaningIntroView(AppSettings& settings, Binding screenCleanStyle, Binding pulseAnimation,
                      std::function<void()> onActivate, QWidget* parent = nullptr);

    // The reminder sentence for a day count (none: never cleaned).
    static QString reminderText(std::optional<int64_t> daysSinceLastCleaning);
    bool showsReminder() const;
    // The reminder as it reads now.
    QString reminder() const;
    bool showsStyleNote() const;
    // "Hold <KEY> for <N> seconds", from the key and time that will really unlock.
    QString unlockHint() const;

    SegmentedPills* stylePicker() const { return picker_; }
    PaintedButton* activateButton() const { return button_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void refresh();

    AppSettings& settings_;
    Binding screenCleanStyle_;
    Binding pulseAnimation_;
    QWidget* reminder_;
    SegmentedPills* picker_;
    QLabel* note_;
    PaintedButton* button_;
};

// The Clean Mode tab of the settings: the key held to leave Clean Mode (recorded by pressing it),
// how long it must be held (a slider from 3 to 30 s and preset chips) and how often to remind the
// user to clean the machine. Bound straight to AppSettings; the recording state lives only while
// the tab does. Built by SettingsView while selected.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class AppSettings;
class KeyRecorderView;
class PaintedButton;
class PopUpPicker;
class QLabel;
class StepSlider;

class CleanModeSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Clean Mode");
    static inline const QString kPressAnyKey = QStringLiteral("Press any key...");
    static inline const std::vector<int64_t> kHoldPresets = {5, 10, 15, 20};
    static constexpr double kMinHold = 3;
    static constexpr double kMaxHold = 30;

    explicit CleanModeSettingsSection(AppSettings& settings, QWidget* parent = nullptr);

    // The value text of a hold duration: its whole seconds (cut toward zero) and "s"; "—s" when the
    // duration is not a finite number below 10^9 in size.
    static QString holdText(double seconds);

    bool isRecordingKey() const { return isRecordingKey_; }
    PaintedButton* keyButton() const { return keyButton_; }
    KeyRecorderView* keyRecorder() const { return recorder_; }
    PopUpPicker* reminderPicker() const { return reminder_; }
    StepSlider* holdSlider() const { return slider_; }
    QString shownHold() const;
    // One chip per preset, in order.
    const std::vector<PaintedButton*>& chips() const { return chips_; }
    bool isChipSelected(size_t index) const;

private:
    void refresh();
    void setRecordingShown(bool recording);

    AppSettings& settings_;
    bool isRecordingKey_ = false;
    PaintedButton* keyButton_;
    KeyRecorderView* recorder_;
    PopUpPicker* reminder_;
    QLabel* holdValue_;
    StepSlider* slider_;
    std::vector<PaintedButton*> chips_;
};

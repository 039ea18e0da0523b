// The Quarantine tab of the settings: how many days removed files stay in the quarantine, with a
// day stepper (1 to 90) and preset chips, and a note on where the quarantine lives. Bound straight
// to AppSettings; built by SettingsView while selected.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

class AppSettings;
class PaintedButton;
class QLabel;

class QuarantineSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Quarantine");
    static constexpr int64_t kMinDays = 1;
    static constexpr int64_t kMaxDays = 90;
    static inline const std::vector<int64_t> kPresets = {3, 7, 14, 30};

    explicit QuarantineSettingsSection(AppSettings& settings, QWidget* parent = nullptr);

    PaintedButton* minusButton() const { return minus_; }
    PaintedButton* plusButton() const { return plus_; }
    QString shownDays() const;
    // One chip per preset, in order.
    const std::vector<PaintedButton*>& chips() const { return chips_; }
    bool isChipSelected(size_t index) const;

private:
    void refresh();

    AppSettings& settings_;
    PaintedButton* minus_;
    PaintedButton* plus_;
    QLabel* value_;
    std::vector<PaintedButton*> chips_;
};

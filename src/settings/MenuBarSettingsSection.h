// The Menu Bar tab of the settings: the tray widget's switch and the free-space share below which
// the disk counts as low. Bound straight to AppSettings; built by SettingsView while selected.
#pragma once

#include <QWidget>

class AppSettings;
class PopUpPicker;
namespace SettingsComponents {
class ToggleRow;
}

class MenuBarSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Menu Bar");

    explicit MenuBarSettingsSection(AppSettings& settings, QWidget* parent = nullptr);

    SettingsComponents::ToggleRow* widgetSwitch() const { return widgetSwitch_; }
    PopUpPicker* thresholdPicker() const { return threshold_; }

private:
    void refresh();

    AppSettings& settings_;
    SettingsComponents::ToggleRow* widgetSwitch_;
    PopUpPicker* threshold_;
};

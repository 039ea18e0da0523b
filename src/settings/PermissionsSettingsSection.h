// The Permissions tab of the settings: whether the app has Full Disk Access (the settings screen's
// flag, through a two-way binding), how to grant it, a "Check Again" that probes anew, and the
// Accessibility note. Built by SettingsView while selected; the screen calls refresh() when the
// flag changes.
#pragma once

#include "settings/SettingsComponents.h"

#include <QWidget>

class PaintedButton;
class QLabel;

class PermissionsSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Permissions");
    static inline const QString kGranted = QStringLiteral("Granted — all files can be scanned");
    static inline const QString kRequired = QStringLiteral("Required for complete scanning");
    static inline const QString kOpenSettings = QStringLiteral("Open Settings");
    static inline const QString kCheckAgain = QStringLiteral("Check Again");

    explicit PermissionsSettingsSection(SettingsComponents::BoolBinding hasFullDiskAccess, QWidget* parent = nullptr);

    // Shows the binding's value.
    void refresh();

    QString statusText() const;
    QColor statusColor() const;
    QString badgeSymbol() const;
    PaintedButton* openSettingsButton() const { return openSettings_; }
    PaintedButton* checkAgainButton() const { return checkAgain_; }
    QWidget* stepsCard() const { return steps_; }

private:
    SettingsComponents::BoolBinding hasFullDiskAccess_;
    QWidget* badge_;
    QLabel* status_;
    PaintedButton* openSettings_;
    QWidget* steps_;
    PaintedButton* checkAgain_;
};

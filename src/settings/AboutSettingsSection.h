// The About tab of the settings: the app's icon, name, version and build, the system it runs on,
// and the credits. Read-only; built by SettingsView while selected.
#pragma once

#include <QWidget>

class AboutSettingsSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("About");
    static inline const QString kAppName = QStringLiteral("Mirel's Reradaz");
    static inline const QString kVersion = QStringLiteral("1.0.0");
    static inline const QString kBuild = QStringLiteral("1");
    static inline const QString kIconResource = QStringLiteral(":/app/AppIcon.svg");

    // `iconResource` is where the app's icon is read from (tests name a missing one).
    explicit AboutSettingsSection(const QString& iconResource = kIconResource, QWidget* parent = nullptr);

    // Whether the icon was drawn from the resource (else the "sparkles" symbol stands in).
    bool showsAppIcon() const { return showsAppIcon_; }
    // The system card's rows as (label, value).
    QList<std::pair<QString, QString>> systemRows() const;

private:
    bool showsAppIcon_ = false;
};

// Helpers of the settings and onboarding tests: fakes of the folder picker and the System Settings
// opener, and the keys the app's settings file holds.
#pragma once

#include "platform/PropertyList.h"
#include "platform/SystemSettingsOpener.h"
#include "platform/UserDefaults.h"
#include "settings/FolderPicker.h"

#include <QFile>
#include <QSet>
#include <QVariantMap>

class FakeFolderPicker : public FolderPicker {
public:
    std::optional<QStringList> answer;
    int asked = 0;
    std::optional<QStringList> chooseFolders(QWidget*) override
    {
        ++asked;
        return answer;
    }
};

class FakeSettingsOpener : public SystemSettingsOpener {
public:
    FakeSettingsOpener() { SystemSettingsOpener::setShared(this); }
    ~FakeSettingsOpener() override { SystemSettingsOpener::setShared(nullptr); }
    QStringList opened;
    bool open(const QString& address) override
    {
        opened << address;
        return true;
    }
};

// The keys stored in the app's settings file.
inline QSet<QString> storedKeys()
{
    QFile file(QString::fromStdString(UserDefaults::pathForDomain(UserDefaults::kAppDomain)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const auto parsed = PropertyList::parse(file.readAll());
    if (!parsed) return {};
    const QStringList keys = parsed->toMap().keys();
    return {keys.begin(), keys.end()};
}

/*
 * Loads every setting from a UserDefaults store at construction, keeping the member default for a
 * missing or mistyped key, then mirrors each setter into the store and emits changed().
 * daysSinceLastCleaning and isCleaningOverdue derive the reminder state from the stored date and
 * the injected Clock. The excluded-path helpers rebuild the whole list and pass it through
 * setExcludedPaths, so storing and signalling follow the same path.
 */
#include "foundation/AppSettings.h"

#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cmath>

AppSettings& AppSettings::shared()
{
    return SharedHolder<AppSettings>::get([] { return new AppSettings(UserDefaults::standard(), Clock::shared()); });
}

AppSettings::AppSettings(UserDefaults& defaults, Clock& clock) : defaults_(defaults), clock_(clock)
{
    // Read in the stored order; a missing key or a value of another kind keeps the default.
    quarantinePurgeDays_ = defaults.integer(kQuarantinePurgeDays).value_or(7);
    // A code outside 0 to 65535 would not fit uint16_t, so it is ignored and 49 kept: a stored
    // 70000 leaves 49.
    if (auto code = defaults.integer(kCleanModeKeyCode); code && *code >= 0 && *code <= 65535)
        cleanModeKeyCode_ = static_cast<uint16_t>(*code);
    cleanModeKeyName_ = defaults.string(kCleanModeKeyName).value_or(QStringLiteral("Space"));
    cleanModeHoldDuration_ = defaults.doubleValue(kCleanModeHoldDuration).value_or(10.0);
    useBinaryUnits_ = defaults.boolean(kUseBinaryUnits).value_or(true);
    showHiddenFiles_ = defaults.boolean(kShowHiddenFiles).value_or(false);
    launchAtLogin_ = defaults.boolean(kLaunchAtLogin).value_or(false);
    oldFileAgeDays_ = defaults.integer(kOldFileAgeDays).value_or(30);
    showMenuBarWidget_ = defaults.boolean(kShowMenuBarWidget).value_or(true);
    lowDiskThresholdPercent_ = defaults.integer(kLowDiskThresholdPercent).value_or(10);
    excludedPaths_ = defaults.stringArray(kExcludedPaths).value_or(QStringList());
    // 0 means no reminder; isCleaningOverdue returns false for anything below 1.
    cleaningReminderDays_ = defaults.integer(kCleaningReminderDays).value_or(0);

    std::optional<Date> last;
    // Only a double counts as a date, read as seconds since 1970; a stored integer or string
    // leaves it absent.
    if (auto v = defaults.object(kLastPhysicalCleanDate); v.typeId() == QMetaType::Double)
        last = Date::fromSecondsSince1970(v.toDouble());
    // Written back at once: the same number again, or a removal when there was no readable date.
    setLastPhysicalCleanDate(last);
}

template <class T>
void AppSettings::assign(T& field, T value, const QString& key, const QVariant& stored)
{
    field = std::move(value);
    defaults_.set(key, stored);
    emit changed();
}

void AppSettings::setQuarantinePurgeDays(int64_t days) { assign(quarantinePurgeDays_, days, kQuarantinePurgeDays, QVariant::fromValue<qlonglong>(days)); }
void AppSettings::setCleanModeKeyCode(uint16_t code) { assign(cleanModeKeyCode_, code, kCleanModeKeyCode, QVariant::fromValue<qlonglong>(code)); }
void AppSettings::setCleanModeKeyName(const QString& name) { assign(cleanModeKeyName_, name, kCleanModeKeyName, name); }
void AppSettings::setCleanModeHoldDuration(double seconds) { assign(cleanModeHoldDuration_, seconds, kCleanModeHoldDuration, QVariant(seconds)); }
void AppSettings::setCleaningReminderDays(int64_t days) { assign(cleaningReminderDays_, days, kCleaningReminderDays, QVariant::fromValue<qlonglong>(days)); }
// Not through assign: an absent date removes the key instead of storing a value.
void AppSettings::setLastPhysicalCleanDate(std::optional<Date> date)
{
    lastPhysicalCleanDate_ = date;
    if (date) defaults_.set(kLastPhysicalCleanDate, QVariant(date->secondsSince1970()));
    else defaults_.remove(kLastPhysicalCleanDate);
    emit changed();
}

void AppSettings::setUseBinaryUnits(bool on) { assign(useBinaryUnits_, on, kUseBinaryUnits, QVariant(on)); }
void AppSettings::setShowHiddenFiles(bool on) { assign(showHiddenFiles_, on, kShowHiddenFiles, QVariant(on)); }
void AppSettings::setLaunchAtLogin(bool on) { assign(launchAtLogin_, on, kLaunchAtLogin, QVariant(on)); }
void AppSettings::setOldFileAgeDays(int64_t days) { assign(oldFileAgeDays_, days, kOldFileAgeDays, QVariant::fromValue<qlonglong>(days)); }
void AppSettings::setShowMenuBarWidget(bool on) { assign(showMenuBarWidget_, on, kShowMenuBarWidget, QVariant(on)); }
void AppSettings::setLowDiskThresholdPercent(int64_t percent) { assign(lowDiskThresholdPercent_, percent, kLowDiskThresholdPercent, QVariant::fromValue<qlonglong>(percent)); }
void AppSettings::setExcludedPaths(const QStringList& paths) { assign(excludedPaths_, paths, kExcludedPaths, QVariant(paths)); }

std::optional<int64_t> AppSettings::daysSinceLastCleaning() const
{
    if (!lastPhysicalCleanDate_) return std::nullopt;
    // trunc rounds toward zero, so 1.5 days gives 1 and -1.5 gives -1.
    const double days = std::trunc(lastPhysicalCleanDate_->secondsUntil(clock_.now()) / 86400.0);
    // A date edited outside the program can lie beyond what 64 bits hold.
    if (!(days > -9.2e18)) return INT64_MIN;
    if (!(days < 9.2e18)) return INT64_MAX;
    return static_cast<int64_t>(days);
}

bool AppSettings::isCleaningOverdue() const
{
    // A reminder period below one day turns the reminder off.
    if (cleaningReminderDays_ < 1) return false;
    const auto days = daysSinceLastCleaning();
    // Never cleaned counts as overdue once a reminder period is set.
    if (!days) return true;
    // With a 7-day period, 7 whole days is overdue and 6 is not.
    return *days >= cleaningReminderDays_;
}

void AppSettings::addExcludedPath(const QString& path)
{
    // The duplicate check runs on the standardized display form, not on the text given; an empty
    // result is dropped.
    const QString standardized = Paths::display(Paths::standardizePath(path.toStdString()));
    if (standardized.isEmpty() || excludedPaths_.contains(standardized)) return;
    QStringList list = excludedPaths_;
    list.append(standardized);
    // Case-sensitive, by UTF-16 code units: upper case sorts before lower case.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    // The whole sorted list replaces the stored one, emitting changed() once.
    setExcludedPaths(list);
}

void AppSettings::removeExcludedPath(const QString& path)
{
    QStringList list = excludedPaths_;
    // Matched as given, with no standardizing: only entries exactly equal to path go, and
    // setExcludedPaths stores and emits even when nothing matched.
    list.removeAll(path);
    setExcludedPaths(list);
}

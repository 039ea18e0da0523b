// The user's settings: one property per user-default key, read once at creation and written back
// on every assignment. Values are stored as given; readers clamp where they use them. Main thread.
#pragma once

#include "foundation/Clock.h"
#include "foundation/Date.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <optional>

class UserDefaults;

// Each property has a getter, a setter that writes the store and emits changed(), and a key
// constant; the constructor reads every key once.
class AppSettings : public QObject {
    Q_OBJECT
public:
    // The user-default keys; each setter stores under one of these and the constructor reads the
    // same ones.
    static inline const QString kQuarantinePurgeDays = QStringLiteral("quarantinePurgeDays");
    static inline const QString kCleanModeKeyCode = QStringLiteral("cleanModeKeyCode");
    static inline const QString kCleanModeKeyName = QStringLiteral("cleanModeKeyName");
    static inline const QString kCleanModeHoldDuration = QStringLiteral("cleanModeHoldDuration");
    static inline const QString kCleaningReminderDays = QStringLiteral("cleaningReminderDays");
    static inline const QString kLastPhysicalCleanDate = QStringLiteral("lastPhysicalCleanDate");
    static inline const QString kUseBinaryUnits = QStringLiteral("useBinaryUnits");
    static inline const QString kShowHiddenFiles = QStringLiteral("showHiddenFiles");
    static inline const QString kLaunchAtLogin = QStringLiteral("launchAtLogin");
    static inline const QString kOldFileAgeDays = QStringLiteral("oldFileAgeDays");
    static inline const QString kShowMenuBarWidget = QStringLiteral("showMenuBarWidget");
    static inline const QString kLowDiskThresholdPercent = QStringLiteral("lowDiskThresholdPercent");
    static inline const QString kExcludedPaths = QStringLiteral("excludedPaths");

    // Process-wide instance built over UserDefaults::standard() and Clock::shared().
    static AppSettings& shared();
    // Tests build their own over a store of their choosing.
    AppSettings(UserDefaults& defaults, Clock& clock);

    // The store these settings read from and write to.
    UserDefaults& defaults() const { return defaults_; }

    int64_t quarantinePurgeDays() const { return quarantinePurgeDays_; }
    // 49 unless a stored value within 0 to 65535 was read.
    uint16_t cleanModeKeyCode() const { return cleanModeKeyCode_; }
    QString cleanModeKeyName() const { return cleanModeKeyName_; }
    double cleanModeHoldDuration() const { return cleanModeHoldDuration_; }
    int64_t cleaningReminderDays() const { return cleaningReminderDays_; }
    std::optional<Date> lastPhysicalCleanDate() const { return lastPhysicalCleanDate_; }
    bool useBinaryUnits() const { return useBinaryUnits_; }
    bool showHiddenFiles() const { return showHiddenFiles_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    int64_t oldFileAgeDays() const { return oldFileAgeDays_; }
    bool showMenuBarWidget() const { return showMenuBarWidget_; }
    int64_t lowDiskThresholdPercent() const { return lowDiskThresholdPercent_; }
    // Returned by value, so editing the result changes nothing stored; use the setters or the add
    // and remove helpers.
    QStringList excludedPaths() const { return excludedPaths_; }

    void setQuarantinePurgeDays(int64_t days);
    void setCleanModeKeyCode(uint16_t code);
    void setCleanModeKeyName(const QString& name);
    void setCleanModeHoldDuration(double seconds);
    void setCleaningReminderDays(int64_t days);
    void setLastPhysicalCleanDate(std::optional<Date> date);
    void setUseBinaryUnits(bool on);
    void setShowHiddenFiles(bool on);
    void setLaunchAtLogin(bool on);
    void setOldFileAgeDays(int64_t days);
    void setShowMenuBarWidget(bool on);
    void setLowDiskThresholdPercent(int64_t percent);
    void setExcludedPaths(const QStringList& paths);

    // Whole 24-hour periods since the last physical cleaning; absent when never cleaned.
    std::optional<int64_t> daysSinceLastCleaning() const;
    // True when a period of at least one day is set and either no cleaning is recorded or the
    // whole days since it reach the period.
    bool isCleaningOverdue() const;

    // Standardizes the path, skips empty or already present ones, and keeps the list sorted.
    void addExcludedPath(const QString& path);
    // Removes exact matches only; the remaining order is kept.
    void removeExcludedPath(const QString& path);

signals:
    // Emitted after every setter whether or not the value changed, and once from the constructor
    // through setLastPhysicalCleanDate.
    void changed();

private:
    // Every assignment is stored, also when the value did not change.
    template <class T>
    void assign(T& field, T value, const QString& key, const QVariant& stored);

    // References, not owned: the store and the clock must outlive these settings.
    UserDefaults& defaults_;
    Clock& clock_;

    // These initializers are the defaults for missing or mistyped keys; the constructor repeats
    // the same values in its value_or calls.
    int64_t quarantinePurgeDays_ = 7;
    uint16_t cleanModeKeyCode_ = 49;
    QString cleanModeKeyName_ = QStringLiteral("Space");
    double cleanModeHoldDuration_ = 10.0;
    int64_t cleaningReminderDays_ = 0;
    // Absent when never cleaned or when the stored value was not a double.
    std::optional<Date> lastPhysicalCleanDate_;
    bool useBinaryUnits_ = true;
    bool showHiddenFiles_ = false;
    bool launchAtLogin_ = false;
    int64_t oldFileAgeDays_ = 30;
    bool showMenuBarWidget_ = true;
    int64_t lowDiskThresholdPercent_ = 10;
    QStringList excludedPaths_;
};

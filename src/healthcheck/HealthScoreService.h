// The health check: scores the machine out of 100 over six areas (free disk space, developer
// caches, orphaned startup items, privacy traces, memory in use, days since the last cleanup) in six
// paced steps, turns weak areas into tips that open the module that helps, and keeps the finished
// checks as reports in "health-reports.json" (newest first, at most 30). One shared instance
// for the process, confined to the main thread; the health check screen and the dashboard observe
// it. The measurements come through Sources, which tests replace.
#pragma once

#include "foundation/AppMode.h"
#include "foundation/Date.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class HealthScoreService : public QObject {
    Q_OBJECT
public:
    // The named system colours the areas, tips and verdicts are drawn in (the screens map them).
    enum class Tint { blue, cyan, green, mint, orange, pink, purple, red, yellow, gray };

    struct Component {
        QUuid id;
        QString name;
        QString icon;
        Tint color = Tint::gray;
        int points = 0;
        int maxPoints = 0;
        QString detail;
    };

    struct Tip {
        QUuid id;
        QString icon;
        Tint color = Tint::gray;
        QString title;
        QString detail;
        AppMode mode = AppMode::cleaner;
        int priority = 0;
    };

    struct HealthReport {
        struct ComponentSnapshot {
            QString name;
            int64_t points = 0;
            int64_t maxPoints = 0;
            QString detail;
            bool operator==(const ComponentSnapshot&) const = default;
        };
        QUuid id;
        Date date;
        int64_t score = 0;
        std::vector<ComponentSnapshot> components;
        bool operator==(const HealthReport&) const = default;
    };

    struct Verdict {
        QString label;
        Tint color;
    };
    struct Style {
        QString icon;
        Tint color;
    };

    // What the upkeep area reads.
    struct Upkeep {
        std::optional<int64_t> daysSinceLastCleanup;
        bool cleaningOverdue = false;
        std::optional<int64_t> daysSinceLastCleaning;
    };

    // The six measurements. Each asynchronous one answers on the main thread through `done`,
    // unless `context` is gone; `junkBytes` runs on a worker thread.
    struct Sources {
        std::function<void(QObject* context, std::function<void(uint64_t total, uint64_t free)> done)> disk;
        std::function<uint64_t()> junkBytes;
        std::function<void(QObject* context, std::function<void(int orphans)> done)> startupOrphans;
        std::function<void(QObject* context, std::function<void(uint64_t bytes)> done)> privacyBytes;
        // Nothing when memory use could not be read.
        std::function<void(QObject* context, std::function<void(std::optional<double> percent)> done)> memoryUsedPercent;
        std::function<Upkeep()> upkeep;
    };
    static Sources defaultSources();

    static inline const QString kDiskSpace = QStringLiteral("Disk Space");
    static inline const QString kJunkFiles = QStringLiteral("Junk Files");
    static inline const QString kStartup = QStringLiteral("Startup");
    static inline const QString kPrivacy = QStringLiteral("Privacy");
    static inline const QString kMemory = QStringLiteral("Memory");
    static inline const QString kUpkeep = QStringLiteral("Upkeep");
    // The memory area's detail when there is no figure to score: it earns no points.
    static inline const QString kMemoryUnread = QStringLiteral("Memory use could not be read");
    static constexpr size_t kReportLimit = 30;
    static constexpr double kStepPause = 0.4;
    static constexpr double kFinalPause = 0.3;
    static constexpr int kStepCount = 6;

    static HealthScoreService& shared();
    // Loads the stored reports and shows the newest one's result.
    explicit HealthScoreService(Sources sources = defaultSources());
    // Waits for the saves asked for so far.
    ~HealthScoreService() override;

    // Published state.
    bool isScanning() const { return isScanning_; }
    const QString& stepLabel() const { return stepLabel_; }
    double stepFraction() const { return stepFraction_; }
    std::optional<int> score() const { return score_; }
    const std::vector<Component>& components() const { return components_; }
    const std::vector<Tip>& tips() const { return tips_; }
    std::optional<Date> lastScanDate() const { return lastScanDate_; }
    const std::vector<HealthReport>& reports() const { return reports_; }
    // The score against the report before the newest; absent without a score or two reports.
    std::optional<int64_t> scoreDelta() const;

    // Runs one check unless one is running; `done` runs on the main thread when it has ended.
    void scan(std::function<void()> done = {});
    // Removes the report with `report`'s id (if any) and rewrites the file.
    void deleteReport(const HealthReport& report);

    static Verdict verdict(int score);
    static Style style(const QString& componentName);

    // The bands and texts of the areas.
    static int diskPoints(double freePercent);
    static int junkPoints(uint64_t bytes);
    static int startupPoints(int orphans);
    static int privacyPoints(uint64_t bytes);
    static int memoryPoints(double percent);
    static int upkeepPoints(std::optional<int64_t> days);

    // The reports file: the XDG data folder + "/MirelsCleaner/health-reports.json"; every call makes
    // the folder (0700) when it is missing.
    static std::string reportsURL();
    // Writes the list as the whole file, atomically and private, on a background writer: saves land
    // in the order asked, the newest last; a failure is logged. Loading waits for them.
    static void saveReports(const std::vector<HealthReport>& reports);
    // Returns once every save asked for so far is on disk.
    static void waitForSaves();
    // The newest kReportLimit of the stored list, newest first; empty when there is none. A file
    // that cannot be read or decoded is set aside (and logged) so that the next save does not
    // replace the history.
    static std::vector<HealthReport> loadReports();
    // The file's text for a list, and the list of a text (none when it does not decode, or nests
    // deeper than a report does, whatever the members that go deeper).
    static std::string encodeReports(const std::vector<HealthReport>& reports);
    static std::optional<std::vector<HealthReport>> decodeReports(const std::string& text);

signals:
    // Any published property changed.
    void changed();
    // A new area was scored (the running view fills in row by row).
    void componentAdded();

private:
    struct Check;
    void runStep(const std::shared_ptr<Check>& check, int index);
    void measure(const std::shared_ptr<Check>& check, int index, std::function<void()> next);
    void addComponent(const std::shared_ptr<Check>& check, const QString& name, int points, QString detail);
    void addTip(const std::shared_ptr<Check>& check, QString icon, Tint color, QString title, QString detail,
                AppMode mode, int priority);
    void finish(const std::shared_ptr<Check>& check);

    Sources sources_;
    bool isScanning_ = false;
    QString stepLabel_;
    double stepFraction_ = 0;
    std::optional<int> score_;
    std::vector<Component> components_;
    std::vector<Tip> tips_;
    std::optional<Date> lastScanDate_;
    std::vector<HealthReport> reports_;
};

// The dashboard's storage card: a usage ring with the free space in its centre, the drive's SMART
// badge, one sentence on the disk's health, the drive's name and protocol, and a used-of-total bar,
// all read from the disk-health service whenever it changes. Starts no work. Owned by the dashboard.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class DiskHealthService;

class DashboardStorageSection : public QWidget {
    Q_OBJECT
public:
    static inline const QString kVerified = QStringLiteral("Verified");
    static inline const QString kHealthy = QStringLiteral("Your disk is healthy and performing well.");
    static inline const QString kSmartIssues = QStringLiteral("Disk space is fine but SMART reports issues.");
    // A status nobody reported (no drive report, usual without smartctl rights) claims no fault.
    static inline const QString kSmartUnavailable = QStringLiteral("Disk space is fine. SMART status is not available.");
    static inline const QString kLow = QStringLiteral("Disk space is getting low. Consider cleaning.");
    static inline const QString kVeryLow = QStringLiteral("Low disk space! Free up storage soon.");
    static inline const QString kCritical = QStringLiteral("Critical! Your disk is almost full.");

    enum class Band { healthy, low, veryLow, critical };

    explicit DashboardStorageSection(DiskHealthService& diskHealth, QWidget* parent = nullptr);

    // The band of a free percentage: above 25, above 15, above 5, else critical.
    static Band band(double freePercent);
    // The ring's two colours by band: green and mint, yellow and orange, orange and red, red and pink.
    static QList<QColor> gaugeColors(double usagePercent);
    // The health sentence: by band, and in the healthy band by the SMART status.
    static QString diskHealthDescription(double usagePercent, const QString& smartStatus);
    // Green for exactly "Verified", red for any other status.
    static QColor statusColor(const QString& smartStatus);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Layout;
    Layout layout(double width) const;

    // What the card last drew: the service also changes for every folder it measures, which this
    // card does not show, and such a change repaints nothing here.
    struct Shown {
        QString smartStatus, driveName, driveProtocol;
        bool isSSD = true;
        uint64_t total = 0, free = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown shown() const;

    DiskHealthService& diskHealth_;
    Shown shown_;
};

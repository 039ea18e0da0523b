// The totals bar at the top of the quarantine list: records, their size and the purge period,
// then the "Restore All" and "Purge All" buttons, which only report the click (the screen asks
// for a confirmation). Owned by QuarantineView, which sets the values.
#pragma once

#include <QWidget>
#include <functional>

class QuarantineActionButton;
class QuarantineStatPill;

class QuarantineStatsBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kItemsLabel = QStringLiteral("Items");
    static inline const QString kTotalLabel = QStringLiteral("Total");
    static inline const QString kAutoPurgeLabel = QStringLiteral("Auto-purge");
    static inline const QString kRestoreAllTitle = QStringLiteral("Restore All");
    static inline const QString kPurgeAllTitle = QStringLiteral("Purge All");

    QuarantineStatsBar(std::function<void()> onRestoreAll, std::function<void()> onPurgeAll, QWidget* parent = nullptr);

    // `animated`: changed values roll (not when the screen first shows them).
    void setValues(const QString& items, const QString& total, const QString& autoPurge, bool animated);
    // The fill of the screen's bars.
    static QColor barFill();

    QuarantineStatPill* itemsPill() const { return items_; }
    QuarantineStatPill* totalPill() const { return total_; }
    QuarantineStatPill* autoPurgePill() const { return autoPurge_; }
    QuarantineActionButton* restoreAllButton() const { return restoreAll_; }
    QuarantineActionButton* purgeAllButton() const { return purgeAll_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QuarantineStatPill* items_;
    QuarantineStatPill* total_;
    QuarantineStatPill* autoPurge_;
    QuarantineActionButton* restoreAll_;
    QuarantineActionButton* purgeAll_;
};

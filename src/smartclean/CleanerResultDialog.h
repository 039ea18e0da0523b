// The card over the Smart Clean screen after a cleanup: what was cleaned, freed and failed, the
// disk's use before and after, the selected bytes per kind, how long the quarantine keeps what it
// took, and a note when local snapshots may hold the freed space back. "Done" or a click beside the
// card closes it. A cleanup that cleaned nothing and failed somewhere shows an orange warning and the
// failure title instead of the green check. The screen creates it while its result flag is set.
// Main thread.
#pragma once

#include "kit/ModalCardOverlay.h"
#include "smartclean/CleanerConfirmDialog.h"

#include <QColor>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class CleanerResultDialog : public ModalCardOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Cleanup Complete");
    static inline const QString kFailedTitle = QStringLiteral("Cleanup Failed");
    static inline const QString kCleanedLabel = QStringLiteral("Cleaned");
    static inline const QString kFreedLabel = QStringLiteral("Freed");
    static inline const QString kFailedLabel = QStringLiteral("Failed");
    static inline const QString kDiskTitle = QStringLiteral("DISK SPACE");
    static inline const QString kDropPrefix = QStringLiteral("↓ ");
    static inline const QString kBeforeLabel = QStringLiteral("Before");
    static inline const QString kAfterLabel = QStringLiteral("After");
    static inline const QString kBreakdownTitle = QStringLiteral("BREAKDOWN");
    static inline const QString kQuarantineNoteFormat = QStringLiteral("Files moved to Quarantine — restore within %1 days");
    static inline const QString kQuarantineNoteOneDay = QStringLiteral("Files moved to Quarantine — restore within 1 day");
    static inline const QString kSnapshotNote =
        QStringLiteral("Local Time Machine snapshots exist — freed space may appear gradually (see Snapshots tab)");
    static inline const QString kDoneLabel = QStringLiteral("Done");
    static constexpr double kCardWidth = 360;

    using Outcome = CleanerConfirmDialog::Outcome;
    using Snapshot = CleanerConfirmDialog::Snapshot;

    // What the card asks of the machine; tests and pictures give their own.
    struct Sources {
        // Total and free bytes of the file system that holds the home folder; 0 for what cannot be read.
        std::function<std::pair<uint64_t, uint64_t>()> diskSpace;
        // Whether the startup volume has local snapshots: `done` runs on `context`'s thread unless it
        // is gone; a listing that fails counts as none.
        std::function<void(QObject* context, std::function<void(bool)> done)> hasLocalSnapshots;
        static Sources system();
    };

    // The used shares of the disk before and after freeing `freed` bytes.
    struct DiskComparison {
        double before = 0;
        double after = 0;
        QString beforePercent() const;
        QString afterPercent() const;
        // "↓ " and the drop in points with one decimal, then "%".
        QString dropText() const;
    };
    // Nothing when the total could not be read.
    static std::optional<DiskComparison> compareDisk(uint64_t total, uint64_t free, uint64_t freed);
    // The snapshot's entries, largest first.
    static std::vector<std::pair<QString, uint64_t>> breakdown(const Snapshot& snapshot);
    static QString quarantineNote(int64_t days);

    CleanerResultDialog(std::optional<Outcome> outcome, std::optional<Snapshot> snapshot, Sources sources,
                        std::function<void(bool)> setShowResult, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Clears the screen's result flag, then runs onDismiss.
    void dismiss();

    bool hasLocalSnapshots() const { return hasLocalSnapshots_; }
    // What the card shows now.
    struct Parts {
        bool summary = false, failed = false, disk = false, breakdown = false, quarantineNote = false, snapshotNote = false;
    };
    Parts parts() const;
    std::optional<DiskComparison> diskComparison() const;
    // Whether nothing was cleaned and something failed: the card then says so in orange.
    bool cleanupFailed() const;
    QString titleText() const;
    QString symbolName() const;
    QColor symbolColor() const;

    QRectF cardRect() const override;
    QRectF confirmButtonRect() const override;
    QRectF cancelButtonRect() const override { return {}; }

signals:
    void snapshotCheckAnswered();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Layout;
    Layout layout() const;

    std::optional<Outcome> outcome_;
    std::optional<Snapshot> snapshot_;
    Sources sources_;
    std::function<void(bool)> setShowResult_;
    std::function<void()> onDismiss_;
    bool hasLocalSnapshots_ = false;
};

// The question before every listed local snapshot is deleted: "Purge All Snapshots", how many, the
// warning, "Purge All" and "Cancel". Closing it any way calls onClose; "Purge All" then calls
// onPurgeAll. Owned by the snapshots screen.
#pragma once

#include "snapshots/SnapshotConfirmOverlay.h"

class SnapshotDeleteAllConfirm : public SnapshotConfirmOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Purge All Snapshots");
    static inline const QString kWarning = QStringLiteral("This may free significant disk space but cannot be undone.");
    static inline const QString kPurgeLabel = QStringLiteral("Purge All");
    // "Delete all <n> local Time Machine snapshots?"
    static QString question(int snapshotCount);

    SnapshotDeleteAllConfirm(int snapshotCount, std::function<void()> onClose, std::function<void()> onPurgeAll,
                             QWidget* parent);
};

// The question before one local snapshot is deleted: "Delete Snapshot", the snapshot's date, the
// warning, "Delete" and "Cancel". Closing it any way calls onClose; "Delete" then hands the snapshot
// to onDelete (nothing when there is none). Owned by the snapshots screen.
#pragma once

#include "scan/SnapshotInfo.h"
#include "snapshots/SnapshotConfirmOverlay.h"

#include <optional>

class SnapshotDeleteConfirm : public SnapshotConfirmOverlay {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Delete Snapshot");
    static inline const QString kWarning = QStringLiteral("This cannot be undone.");
    static inline const QString kDeleteLabel = QStringLiteral("Delete");
    // "Delete snapshot from <date>?"
    static QString question(const SnapshotInfo& snapshot);

    SnapshotDeleteConfirm(std::optional<SnapshotInfo> snapshot, std::function<void()> onClose,
                          std::function<void(const SnapshotInfo&)> onDelete, QWidget* parent);
};

/*
 * Fills the shared card for deleting one snapshot: a camera symbol, the fixed title, warning and
 * label, and a question with the snapshot's date. The snapshot is held in the confirm lambda until
 * Delete.
 */
#include "snapshots/SnapshotDeleteConfirm.h"

#include "foundation/DateFormats.h"

QString SnapshotDeleteConfirm::question(const SnapshotInfo& snapshot)
{
    // The date is formatted for the system locale.
    return QStringLiteral("Delete snapshot from %1?").arg(DateFormats::mediumDateShortTime(snapshot.date, QLocale::system()));
}

SnapshotDeleteConfirm::SnapshotDeleteConfirm(std::optional<SnapshotInfo> snapshot, std::function<void()> onClose,
                                             std::function<void(const SnapshotInfo&)> onDelete, QWidget* parent)
    : SnapshotConfirmOverlay({QStringLiteral("camera.fill"), kTitle, snapshot ? question(*snapshot) : QString(), kWarning,
                              kDeleteLabel},
                             std::move(onClose),
                             [snapshot, onDelete = std::move(onDelete)] {
                                 // Delete with no snapshot still closes the card but calls
                                 // nothing.
                                 if (snapshot) onDelete(*snapshot);
                             },
                             parent)
{
}

/*
 * Fills the shared card for purging every snapshot: a warning triangle, the fixed title, warning
 * and label, and a question carrying the count. onPurgeAll becomes the base's confirm action.
 */
#include "snapshots/SnapshotDeleteAllConfirm.h"

QString SnapshotDeleteAllConfirm::question(int snapshotCount)
{
    // The count goes in as given.
    return QStringLiteral("Delete all %1 local Time Machine snapshots?").arg(snapshotCount);
}

SnapshotDeleteAllConfirm::SnapshotDeleteAllConfirm(int snapshotCount, std::function<void()> onClose,
                                                   std::function<void()> onPurgeAll, QWidget* parent)
    : SnapshotConfirmOverlay({QStringLiteral("exclamationmark.triangle.fill"), kTitle, question(snapshotCount), kWarning,
                              kPurgeLabel},
                             std::move(onClose), std::move(onPurgeAll), parent)
{
}

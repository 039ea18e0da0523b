// The screen of the Snapshots module: the local snapshots of the startup volume with their ages,
// listed anew each time the screen is shown, with a refresh, "Purge All" and a delete button per
// row; or the loading, empty or error state. Deleting asks first (SnapshotDeleteConfirm,
// SnapshotDeleteAllConfirm), then reports in a status line that clears after 3 s or in the error
// state. Works through the scan view model's SnapshotService; the main window creates the screen
// each time the module is chosen.
#pragma once

#include "snapshots/SnapshotService.h"

#include <QWidget>
#include <optional>
#include <vector>

class PaintedButton;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class SnapshotDeleteAllConfirm;
class SnapshotDeleteConfirm;
class SnapshotRow;
class SnapshotRowList;
class SnapshotStatusLine;

class SnapshotView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Time Machine Snapshots");
    static inline const QString kRefreshTooltip = QStringLiteral("Refresh snapshots");
    static inline const QString kPurgeAllLabel = QStringLiteral("Purge All");
    static inline const QString kLoadingTitle = QStringLiteral("Scanning for snapshots...");
    static inline const QString kLoadingCaption = QStringLiteral("Checking Time Machine local backups");
    static inline const QString kEmptyTitle = QStringLiteral("No Local Snapshots");
    static inline const QString kEmptyMessage =
        QStringLiteral("No Time Machine snapshots are taking up space.\nYour disk is clean!");
    static inline const QString kCheckAgainLabel = QStringLiteral("Check Again");
    static inline const QString kErrorTitle = QStringLiteral("Could Not Load Snapshots");
    static inline const QString kRetryLabel = QStringLiteral("Retry");
    static inline const QString kAllPurged = QStringLiteral("All snapshots purged");
    static constexpr double kStatusSeconds = 3.0;

    enum class State { loading, error, empty, list };

    explicit SnapshotView(SnapshotService& service, QWidget* parent = nullptr);
    ~SnapshotView() override;

    // "<n> local snapshot(s) found".
    static QString subtitle(size_t count);
    // "< 1h ago", "<h>h ago", "1 day ago", "<d> days ago" for a snapshot taken at `date`.
    static QString ageString(Date date, Date now);
    // "Snapshot from <date> deleted".
    static QString deletedText(const SnapshotInfo& snapshot);
    // "Couldn't delete <n> snapshot(s) — they may need Full Disk Access".
    static QString purgeFailureText(int failures);
    // Loading wins over an error, an error over the list, and an empty list is the empty state.
    static State stateFor(bool isLoading, bool hasError, bool isEmpty);

    State state() const;
    const std::vector<SnapshotInfo>& snapshots() const { return snapshots_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    const std::optional<SnapshotInfo>& deletingSnapshot() const { return deletingSnapshot_; }
    const std::optional<QUuid>& hoveredSnapshot() const { return hovered_; }
    SnapshotDeleteConfirm* deleteConfirm() const { return deleteConfirm_; }
    SnapshotDeleteAllConfirm* deleteAllConfirm() const { return deleteAllConfirm_; }
    // The rows built so far (those that have come into view), in list order.
    std::vector<SnapshotRow*> rows() const;
    SnapshotRowList* rowList() const { return list_; }
    QString shownSubtitle() const;
    PaintedButton* refreshButton() const { return refresh_; }
    PaintedButton* purgeAllButton() const { return purgeAll_; }
    PaintedButton* checkAgainButton() const { return checkAgain_; }
    PaintedButton* retryButton() const { return retry_; }
    QWidget* statusLine() const;

    // Lists the snapshots again; `done` runs when this listing has been applied.
    void loadSnapshots(std::function<void()> done = {});
    // Deletes one snapshot (after its question) and reports; `done` runs once reported.
    void deleteSnapshot(const SnapshotInfo& snapshot, std::function<void()> done = {});
    // Deletes every listed snapshot one after another, lists again and reports.
    void deleteAllSnapshots(std::function<void()> done = {});
    // What a row's delete button and the header's "Purge All" do: open their question.
    void askToDelete(const SnapshotInfo& snapshot);
    void askToPurgeAll();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QWidget* buildListState();
    QWidget* buildLoadingState();
    QWidget* buildEmptyState();
    QWidget* buildErrorState();
    void refresh();
    void rebuildRows();
    void setHovered(const SnapshotInfo& snapshot, bool entered);
    void showStatus(const QString& message);
    void closeDeleteConfirm();
    void closeDeleteAllConfirm();

    SnapshotService& service_;
    std::vector<SnapshotInfo> snapshots_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    std::optional<SnapshotInfo> deletingSnapshot_;
    std::optional<QString> statusMessage_;
    std::optional<QUuid> hovered_;
    bool rowsStale_ = true;

    QStackedLayout* states_;
    QWidget* listState_;
    QWidget* loadingState_;
    QWidget* emptyState_;
    QWidget* errorState_;
    QLabel* subtitle_ = nullptr;
    SnapshotRowList* list_ = nullptr;
    PaintedButton* refresh_ = nullptr;
    PaintedButton* purgeAll_ = nullptr;
    PaintedButton* checkAgain_ = nullptr;
    PaintedButton* retry_ = nullptr;
    class TextBlock* errorText_ = nullptr;
    SnapshotStatusLine* status_;
    SnapshotDeleteConfirm* deleteConfirm_ = nullptr;
    SnapshotDeleteAllConfirm* deleteAllConfirm_ = nullptr;
};

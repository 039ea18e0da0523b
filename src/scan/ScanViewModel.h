// The observable state of the Space Scanner and the one place that starts, stops and finishes
// scans. The main window creates one and keeps it for its own life; the sidebar and the scanner
// screens read it, start and stop scans, pause them, drill into the tree and stage deletions
// through the services it owns. Main thread only.
//
// Every published value has a getter; the screens write the few they own (selected volume, hovered
// and selected node, pause) through setters. Each change emits its own signal, then changed().
// A focus change made by drillDown()/drillUp() says so (animated = true): the screens wrap it in
// their spring; a focus change made by a scan (first report, completion) is not animated.
//
// Scans carry a generation number: a report or completion of a scan that was stopped or replaced
// never reaches the published state, whatever the walk was doing when it was stopped.
#pragma once

#include "scan/DeleteService.h"
#include "scan/DiskInfo.h"
#include "scan/DiskScanner.h"
#include "scan/FileNode.h"
#include "scan/PrivilegedScanner.h"
#include "scan/ScanProgress.h"
#include "scan/ScanResult.h"
#include "snapshots/SnapshotService.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScanViewModel : public QObject {
    Q_OBJECT
public:
    // Where the scanner is. `error` carries the failure's description; two errors are equal when
    // their texts are. Compares with a bare kind: `state == ScanViewModel::ScanState::scanning`.
    struct ScanState {
        enum Kind { error, idle, scanning, scanningAdmin, completed };
        ScanState(Kind k = idle) : kind(k) {}
        static ScanState failed(QString description)
        {
            ScanState s(error);
            s.message = std::move(description);
            return s;
        }
        bool isRunning() const { return kind == scanning || kind == scanningAdmin; }
        friend bool operator==(const ScanState&, const ScanState&) = default;

        Kind kind = idle;
        QString message;  // the error's description; empty for every other kind
    };

    // The services it runs on can be given (tests); by default it makes its own: a DiskScanner on
    // the shared clock and a PrivilegedScanner that uses the shared administrator runner. Volumes
    // come from VolumeSource::shared(). Reads the volumes at once and then on every
    // "diskSpaceChanged".
    explicit ScanViewModel(std::unique_ptr<DiskScanner> scanner = nullptr,
                           std::unique_ptr<PrivilegedScanner> privilegedScanner = nullptr, QObject* parent = nullptr);
    // Stops the walk and the helper of a running scan (their threads end with this object).
    ~ScanViewModel() override;

    // ---- Published state ----
    const std::vector<DiskInfo>& volumes() const { return volumes_; }
    const std::optional<DiskInfo>& selectedVolume() const { return selectedVolume_; }
    const ScanState& scanState() const { return scanState_; }
    const std::optional<ScanResult>& scanResult() const { return scanResult_; }
    // The partial tree while a normal scan runs: read it under its read lock (see FileNode).
    const std::optional<FileNode>& rootNode() const { return rootNode_; }
    const std::optional<FileNode>& focusedNode() const { return focusedNode_; }
    const std::optional<FileNode>& hoveredNode() const { return hoveredNode_; }
    const std::optional<FileNode>& selectedNode() const { return selectedNode_; }
    const ScanProgress& progress() const { return progress_; }
    // Raised by one with every applied report that carries a tree, so charts redraw although the
    // tree's objects stay the same.
    uint64_t scanTick() const { return scanTick_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isPaused() const { return isPaused_; }

    // ---- Written by the screens ----
    // The volume picker and the sidebar's volume rows.
    void setSelectedVolume(std::optional<DiskInfo> volume);
    void setHoveredNode(std::optional<FileNode> node);
    void setSelectedNode(std::optional<FileNode> node);
    // The pause button: publishes isPaused and writes the scanner's pause flag with it.
    void setPaused(bool paused);

    // ---- Services it owns ----
    // Runs normal scans; its pauseFlag() is the walk's pause switch.
    DiskScanner& scanner() { return *scanner_; }
    // Stages tree nodes for deletion; over the shared default file system.
    DeleteService& deleteService() { return *deleteService_; }
    // The local-snapshot service that the main window hands to the snapshots screen.
    SnapshotService& snapshotService() { return *snapshotService_; }
    PrivilegedScanner& privilegedScanner() { return *privilegedScanner_; }

    // ---- Operations ----
    // Re-reads the mounted volumes. The selection is rebound to the fresh record with the same
    // mount point (current sizes); when that mount is gone, or nothing was selected, it becomes
    // the first volume (absent for an empty list).
    void refreshVolumes();
    // Ends any running scan and starts a normal scan of `path`.
    void startScan(const std::string& path);
    // Ends a running scan of either kind; a running state becomes idle, any other stays.
    // Clears isPaused. The tree, focus, progress and result stay.
    void stopScan();
    // Ends any running scan and starts an administrator scan of `path`, merged into the current
    // tree when that tree's root is `path`.
    void scanAsAdmin(const std::string& path);
    // Focuses a folder; nothing for a non-folder or a chart's synthetic node (path "__...").
    void drillDown(const FileNode& node);
    // Focuses the focused node's parent (or the root when the parent is gone); nothing at the root.
    void drillUp();

    // The hidden space of a scan: used space of the volume that the tree does not account for.
    static uint64_t hiddenSpace(uint64_t totalSize, uint64_t freeSize, uint64_t scannedSize);

signals:
    void changed();
    void volumesChanged();         // volumes
    void selectedVolumeChanged();  // selectedVolume (also when rebound to a fresh record)
    void stateChanged();           // scanState and errorMessage
    void progressChanged();        // progress, and scanTick when the report carried a tree
    void rootChanged();            // rootNode set (also to the same tree, when its contents were redone)
    void focusChanged(bool animated);
    void hoverChanged();
    void selectionChanged();       // selectedNode
    void resultChanged();          // scanResult
    void pausedChanged();          // isPaused

private:
    // What an operation changed; publish() emits the matching signals, then changed() once.
    enum Change : unsigned {
        volumesChange = 1u << 0,
        selectedVolumeChange = 1u << 1,
        stateChange = 1u << 2,
        progressChange = 1u << 3,
        rootChange = 1u << 4,
        focusChange = 1u << 5,
        animatedFocusChange = 1u << 6,
        hoverChange = 1u << 7,
        selectionChange = 1u << 8,
        resultChange = 1u << 9,
        pausedChange = 1u << 10,
    };
    void publish(unsigned changes);
    unsigned stopRunningScan();
    unsigned resetForScan(ScanState state);
    void applyReport(uint64_t generation, const ScanProgress& report);
    void finishScan(uint64_t generation, const std::string& path, double startSeconds, const DiskScanner::Outcome& outcome);
    void finishAdminScan(uint64_t generation, const std::string& path, double startSeconds, const PrivilegedScanner::Outcome& outcome);
    unsigned complete(const FileNode& root, const std::string& path, double startSeconds, int64_t fileCount);
    void releaseStagingOutside(const std::optional<FileNode>& root);
    unsigned setState(ScanState state, std::optional<QString> errorMessage);
    unsigned setFocus(std::optional<FileNode> node, bool animated);
    unsigned setSelection(std::optional<FileNode> node);

    std::vector<DiskInfo> volumes_;
    std::optional<DiskInfo> selectedVolume_;
    ScanState scanState_;
    std::optional<ScanResult> scanResult_;
    std::optional<FileNode> rootNode_;
    std::optional<FileNode> focusedNode_;
    std::optional<FileNode> hoveredNode_;
    std::optional<FileNode> selectedNode_;
    ScanProgress progress_;
    uint64_t scanTick_ = 0;
    std::optional<QString> errorMessage_;
    bool isPaused_ = false;

    std::unique_ptr<DiskScanner> scanner_;
    std::unique_ptr<DeleteService> deleteService_;
    std::unique_ptr<SnapshotService> snapshotService_;
    std::unique_ptr<PrivilegedScanner> privilegedScanner_;
    // The scan whose reports and completion may still change the state; every stop moves it on.
    std::atomic<uint64_t> generation_{0};
};

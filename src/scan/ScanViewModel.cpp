#include "scan/ScanViewModel.h"

#include "foundation/Clock.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "platform/HeapTrim.h"
#include "scan/DefaultFileSystem.h"
#include "scan/VolumeEnumerator.h"

#include <QPointer>
#include <algorithm>

namespace {
// Paths of the charts' synthetic grouping nodes ("__other__") begin with this.
constexpr std::string_view kSyntheticPrefix = "__";
}  // namespace

ScanViewModel::ScanViewModel(std::unique_ptr<DiskScanner> scanner, std::unique_ptr<PrivilegedScanner> privilegedScanner,
                             QObject* parent)
    : QObject(parent),
      scanner_(scanner ? std::move(scanner) : std::make_unique<DiskScanner>()),
      deleteService_(std::make_unique<DeleteService>(DefaultFileSystem::shared())),
      snapshotService_(std::make_unique<SnapshotService>()),
      privilegedScanner_(privilegedScanner ? std::move(privilegedScanner) : std::make_unique<PrivilegedScanner>())
{
    refreshVolumes();
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, this, [this] { refreshVolumes(); });
}

ScanViewModel::~ScanViewModel()
{
    ++generation_;
    // Both end their work here, while this object can still receive (and drop) what they post.
    scanner_.reset();
    privilegedScanner_.reset();
}

void ScanViewModel::publish(unsigned changes)
{
    if (!changes) return;
    if (changes & volumesChange) emit volumesChanged();
    if (changes & selectedVolumeChange) emit selectedVolumeChanged();
    if (changes & stateChange) emit stateChanged();
    if (changes & progressChange) emit progressChanged();
    if (changes & rootChange) emit rootChanged();
    if (changes & (focusChange | animatedFocusChange)) emit focusChanged((changes & animatedFocusChange) != 0);
    if (changes & hoverChange) emit hoverChanged();
    if (changes & selectionChange) emit selectionChanged();
    if (changes & resultChange) emit resultChanged();
    if (changes & pausedChange) emit pausedChanged();
    emit changed();
}

// ---- Written by the screens ----

void ScanViewModel::setSelectedVolume(std::optional<DiskInfo> volume)
{
    if (volume == selectedVolume_) return;
    selectedVolume_ = std::move(volume);
    publish(selectedVolumeChange);
}

void ScanViewModel::setHoveredNode(std::optional<FileNode> node)
{
    if (node == hoveredNode_) return;
    hoveredNode_ = std::move(node);
    publish(hoverChange);
}

void ScanViewModel::setSelectedNode(std::optional<FileNode> node) { publish(setSelection(std::move(node))); }

void ScanViewModel::setPaused(bool paused)
{
    scanner_->pauseFlag().setValue(paused);
    if (paused == isPaused_) return;
    isPaused_ = paused;
    publish(pausedChange);
}

unsigned ScanViewModel::setSelection(std::optional<FileNode> node)
{
    if (node == selectedNode_) return 0;
    selectedNode_ = std::move(node);
    return selectionChange;
}

unsigned ScanViewModel::setFocus(std::optional<FileNode> node, bool animated)
{
    if (node == focusedNode_) return 0;
    focusedNode_ = std::move(node);
    return animated ? animatedFocusChange : focusChange;
}

unsigned ScanViewModel::setState(ScanState state, std::optional<QString> errorMessage)
{
    if (state == scanState_ && errorMessage == errorMessage_) return 0;
    errorMessage_ = std::move(errorMessage);
    scanState_ = std::move(state);
    return stateChange;
}

// ---- Volumes ----

void ScanViewModel::refreshVolumes()
{
    volumes_ = VolumeEnumerator::enumerateVolumes();
    unsigned changes = volumesChange;
    // Rebound to the fresh record of the same mount, so sizes and the highlight stay current.
    std::optional<DiskInfo> selected;
    if (selectedVolume_) {
        const auto same = std::find_if(volumes_.begin(), volumes_.end(),
                                       [&](const DiskInfo& v) { return v.mountPoint == selectedVolume_->mountPoint; });
        if (same != volumes_.end()) selected = *same;
    }
    if (!selected && !volumes_.empty()) selected = volumes_.front();
    if (selected != selectedVolume_) {
        selectedVolume_ = std::move(selected);
        changes |= selectedVolumeChange;
    }
    publish(changes);
}

// ---- Scans ----

unsigned ScanViewModel::resetForScan(ScanState state)
{
    unsigned changes = setState(std::move(state), std::nullopt);
    progress_ = ScanProgress();
    return changes | progressChange;
}

void ScanViewModel::startScan(const std::string& path)
{
    // One publication for the stop and the start: observers never see the idle in between.
    unsigned changes = stopRunningScan();
    changes |= resetForScan(ScanState::scanning);
    if (rootNode_) {
        rootNode_.reset();
        changes |= rootChange;
    }
    releaseStagingOutside(std::nullopt);
    changes |= setFocus(std::nullopt, false);
    changes |= setSelection(std::nullopt);

    const uint64_t generation = generation_;
    const double startSeconds = Clock::shared().monotonicSeconds();
    DiskScanner* scanner = scanner_.get();
    // Reports and the end are posted in turn from the walk's thread, so they arrive in that order.
    const QPointer<ScanViewModel> guard(this);
    const MainThread::Handoff<DiskScanner::Outcome> finished(
        this, [this, generation, path, startSeconds](DiskScanner::Outcome outcome) { finishScan(generation, path, startSeconds, outcome); });
    scanner_->scan(
        path,
        [this, guard, scanner, generation](const ScanProgress& report) {
            // A walk that was stopped before it began (queued behind another) ends here at its
            // first report instead of running to its end unseen.
            if (generation != generation_.load()) {
                scanner->cancel();
                return;
            }
            MainThread::post([guard, generation, report] { if (guard) guard->applyReport(generation, report); });
        },
        [finished](const DiskScanner::Outcome& outcome) { finished(outcome); });
    publish(changes);
}

void ScanViewModel::applyReport(uint64_t generation, const ScanProgress& report)
{
    if (generation != generation_) return;
    progress_ = report;
    unsigned changes = progressChange;
    if (report.partialTree) {
        if (rootNode_ != report.partialTree) {
            releaseStagingOutside(report.partialTree);
            rootNode_ = report.partialTree;
            changes |= rootChange;
        }
        // A folder the user drilled into during the scan stays focused.
        if (!focusedNode_) changes |= setFocus(rootNode_, false);
        ++scanTick_;
    }
    publish(changes);
}

void ScanViewModel::finishScan(uint64_t generation, const std::string& path, double startSeconds,
                               const DiskScanner::Outcome& outcome)
{
    if (generation != generation_) return;
    if (outcome.root) {
        publish(complete(*outcome.root, path, startSeconds, progress_.filesScanned));
    } else if (outcome.error && outcome.error->kind() == ScanError::Kind::cancelled) {
        publish(setState(ScanState::idle, std::nullopt));
    } else {
        const QString text = outcome.error ? outcome.error->description() : QString();
        publish(setState(ScanState::failed(text), text));
    }
}

void ScanViewModel::stopScan() { publish(stopRunningScan()); }

unsigned ScanViewModel::stopRunningScan()
{
    ++generation_;
    scanner_->cancel();
    privilegedScanner_->cancel();
    unsigned changes = scanState_.isRunning() ? setState(ScanState::idle, errorMessage_) : 0;
    if (isPaused_) {
        isPaused_ = false;
        changes |= pausedChange;
    }
    return changes;
}

void ScanViewModel::scanAsAdmin(const std::string& path)
{
    unsigned changes = stopRunningScan();
    // The current tree, focus and result stay: the administrator's entries are added to them.
    changes |= resetForScan(ScanState::scanningAdmin);
    const uint64_t generation = generation_;
    const double startSeconds = Clock::shared().monotonicSeconds();
    privilegedScanner_->scanAsAdmin(path, rootNode_,
                                    [this, generation, path, startSeconds](const PrivilegedScanner::Outcome& outcome) {
                                        finishAdminScan(generation, path, startSeconds, outcome);
                                    });
    publish(changes);
}

void ScanViewModel::finishAdminScan(uint64_t generation, const std::string& path, double startSeconds,
                                    const PrivilegedScanner::Outcome& outcome)
{
    if (generation != generation_) return;
    if (outcome.root) {
        publish(complete(*outcome.root, path, startSeconds, privilegedScanner_->filesFound()));
    } else if (outcome.error) {
        // The administrator scan's own failures are silent: back to what can be shown.
        publish(setState(rootNode_ ? ScanState::completed : ScanState::idle, errorMessage_));
    } else {
        const QString text = outcome.otherError.value_or(QString());
        publish(setState(ScanState::failed(text), text));
    }
}

uint64_t ScanViewModel::hiddenSpace(uint64_t totalSize, uint64_t freeSize, uint64_t scannedSize)
{
    if (totalSize > freeSize && totalSize - freeSize >= scannedSize) return totalSize - freeSize - scannedSize;
    return 0;
}

unsigned ScanViewModel::complete(const FileNode& root, const std::string& path, double startSeconds, int64_t fileCount)
{
    const double duration = Clock::shared().monotonicSeconds() - startSeconds;
    // Reported against the selected volume whatever path was scanned.
    std::optional<DiskInfo> volume = selectedVolume_;
    if (!volume) volume = VolumeEnumerator::getVolumeInfo(path);
    if (!volume) {
        volume = DiskInfo();
        volume->name = Paths::display(Paths::lastComponent(path));
        volume->mountPoint = path;
        volume->fileSystem = QString::fromLatin1(VolumeEnumerator::kUnknownFileSystem);
    }
    const uint64_t hidden = hiddenSpace(volume->totalSize, volume->freeSize, root.size());

    releaseStagingOutside(root);
    rootNode_ = root;
    unsigned changes = rootChange | resultChange;
    changes |= setFocus(root, false);
    // A node of the tree this one replaces would keep that whole tree alive.
    if (hoveredNode_ && hoveredNode_->sharedTree() != root.sharedTree()) {
        hoveredNode_.reset();
        changes |= hoverChange;
    }
    const bool replacesTree = scanResult_ && scanResult_->rootNode.sharedTree() != root.sharedTree();
    scanResult_ = ScanResult{root, *volume, fileCount, duration, hidden, Clock::shared().now()};
    changes |= setState(ScanState::completed, errorMessage_);
    // The old tree is gone now and its screens go with this change: their memory goes back.
    if (replacesTree) HeapTrim::soon();
    return changes;
}

void ScanViewModel::releaseStagingOutside(const std::optional<FileNode>& root)
{
    // A staged node keeps its whole tree alive: when another tree (or none) takes the old one's
    // place, the staging list lets go of it.
    const auto& pending = deleteService_->pendingItems();
    const bool foreign = std::any_of(pending.begin(), pending.end(), [&root](const FileNode& node) {
        return !root || node.sharedTree() != root->sharedTree();
    });
    if (foreign) deleteService_->clearPending();
}

// ---- Focus ----

void ScanViewModel::drillDown(const FileNode& node)
{
    if (!node.isValid() || !node.isDirectory() || node.path().starts_with(kSyntheticPrefix)) return;
    publish(setFocus(node, true) | setSelection(std::nullopt));
}

void ScanViewModel::drillUp()
{
    if (!focusedNode_) return;
    std::optional<FileNode> target = focusedNode_->parent();
    if (!target) target = rootNode_;
    if (!target || target->id() == focusedNode_->id()) return;
    publish(setFocus(target, true) | setSelection(std::nullopt));
}

/*
 * Keeps the pending deletion list and carries it out. Staging checks a node's path with
 * SafetyChecker and refuses blocked paths. Unstaging and clearing unmark nodes. executeDeletion
 * copies the pending paths and deletes them off the main thread through the FileSystemProviding
 * given at construction. Back on the main thread, it cuts the list down to the paths that failed.
 * Every change to the list emits changed().
 */
#include "scan/DeleteService.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"

#include <QThreadPool>
#include <algorithm>
#include <unordered_set>

DeleteService::DeleteService(FileSystemProviding& fileSystem, QObject* parent)
    : QObject(parent), fileSystem_(fileSystem)
{
}

void DeleteService::setPendingItems(std::vector<FileNode> items)
{
    // Replaced as a whole; the marks of incoming or outgoing nodes are left as they are.
    pendingItems_ = std::move(items);
    emit changed();
}

uint64_t DeleteService::pendingSize() const
{
    uint64_t total = 0;
    for (const FileNode& node : pendingItems_) total += node.size();
    return total;
}

SafetyChecker::SafetyLevel DeleteService::stageForDeletion(const FileNode& node)
{
    const std::string path = node.path();
    const SafetyChecker::SafetyLevel verdict = SafetyChecker::check(path);
    if (verdict.kind == SafetyChecker::SafetyLevel::Kind::blocked) {
        Log::notice(Log::deletion(), QString::fromLatin1(kBlockedLog).arg(Paths::display(path)));
        return verdict;
    }
    const auto same = [&](const FileNode& n) { return n.id() == node.id(); };
    // A node already pending (same id) is not added twice and emits nothing, but its verdict is
    // still returned.
    if (std::any_of(pendingItems_.begin(), pendingItems_.end(), same)) return verdict;
    pendingItems_.push_back(node);
    pendingItems_.back().setMarkedForDeletion(true);
    Log::info(Log::deletion(), QString::fromLatin1(kStagedLog).arg(Paths::display(node.name()), ByteFormatter::format(node.size())));
    emit changed();
    return verdict;
}

void DeleteService::unstage(const FileNode& node)
{
    const auto it = std::find_if(pendingItems_.begin(), pendingItems_.end(),
                                 [&](const FileNode& n) { return n.id() == node.id(); });
    if (it == pendingItems_.end()) return;
    // The mark is cleared on the listed node before erase drops it from the list.
    it->setMarkedForDeletion(false);
    pendingItems_.erase(it);
    emit changed();
}

void DeleteService::clearPending()
{
    for (FileNode& node : pendingItems_) node.setMarkedForDeletion(false);
    pendingItems_.clear();
    emit changed();
}

void DeleteService::executeDeletion(CompletionHandler done)
{
    std::vector<std::string> paths;
    paths.reserve(pendingItems_.size());
    // Paths are copied here so the worker never reads pendingItems_.
    for (const FileNode& node : pendingItems_) paths.push_back(node.path());

    FileSystemProviding* fileSystem = &fileSystem_;
    // Answered in a later turn of the event loop: the end always comes after executeDeletion() returned.
    MainThread::offMain(*QThreadPool::globalInstance(), this, [paths, fileSystem] { return deleteFiles(paths, *fileSystem); },
                        [this, done = std::move(done)](Outcome outcome) { finishDeletion(std::move(outcome), done); });
}

void DeleteService::finishDeletion(Outcome outcome, const CompletionHandler& done)
{
    const std::unordered_set<std::string> failed(outcome.failed.begin(), outcome.failed.end());
    // Matched by path: every listed node whose path is not among the failures leaves the list.
    std::erase_if(pendingItems_, [&](const FileNode& n) { return !failed.contains(n.path()); });
    emit changed();
    if (outcome.deleted > 0) NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    if (done) done(std::move(outcome));
}

DeleteService::Outcome DeleteService::deleteFiles(const std::vector<std::string>& paths, FileSystemProviding& fileSystem)
{
    Outcome outcome;
    for (const std::string& path : paths) {
        // An empty optional means success. Example with three paths: the first is trashed, the
        // Trash refuses the second but it is removed, and the third fails both, giving deleted 2
        // and failed holding only the third.
        if (!fileSystem.trashItem(path)) {
            ++outcome.deleted;
        } else if (!fileSystem.removeItem(path)) {
            Log::notice(Log::deletion(), QString::fromLatin1(kTrashFailedLog).arg(Paths::display(path)));
            ++outcome.deleted;
        } else {
            outcome.failed.push_back(path);
        }
    }
    return outcome;
}

std::optional<QString> DeleteService::permanentDelete(const std::string& path)
{
    const SafetyChecker::SafetyLevel verdict = SafetyChecker::check(path);
    if (verdict.kind == SafetyChecker::SafetyLevel::Kind::blocked) {
        Log::notice(Log::deletion(), QString::fromLatin1(kBlockedLog).arg(Paths::display(path)));
        return verdict.message;
    }
    // No staged or listed item changes here, and no changed() signal or notification follows.
    return fileSystem_.removeItem(path);
}

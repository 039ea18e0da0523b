// Deletion staging of the Space Scanner: judges each node the user marks with the path safety
// rules, refuses blocked ones, keeps the rest in a pending list with their markedForDeletion flag
// set, and can delete everything pending (to the Trash, removed for good where the Trash refuses).
// The scan view model creates one over DefaultFileSystem::shared(). Main thread only; the file
// work of executeDeletion() runs on a worker.
#pragma once

#include "foundation/SafetyChecker.h"
#include "scan/FileNode.h"
#include "scan/FileSystemProviding.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DeleteService : public QObject {
    Q_OBJECT
public:
    // Log lines; %1, %2 are filled in order.
    static constexpr const char* kBlockedLog = "Blocked deletion of protected path: %1";
    static constexpr const char* kStagedLog = "Staged for deletion: %1 (%2)";
    static constexpr const char* kTrashFailedLog = "Trash failed, removed permanently: %1";

    struct Outcome {
        int deleted = 0;
        std::vector<std::string> failed;  // paths, in pending order
    };
    using CompletionHandler = std::function<void(Outcome)>;

    explicit DeleteService(FileSystemProviding& fileSystem, QObject* parent = nullptr);

    FileSystemProviding& fileSystem() const { return fileSystem_; }
    // In the order staged; no two with the same id. Must not change while executeDeletion() runs.
    const std::vector<FileNode>& pendingItems() const { return pendingItems_; }
    void setPendingItems(std::vector<FileNode> items);
    // The current sizes of the pending nodes, summed on every read.
    uint64_t pendingSize() const;

    // Judges `node`'s path and, unless blocked, stages and marks it; returns the verdict in every case.
    SafetyChecker::SafetyLevel stageForDeletion(const FileNode& node);
    // Takes one node out of the pending list and clears its mark; nothing when it is not pending.
    void unstage(const FileNode& node);
    // Unmarks and forgets every pending node.
    void clearPending();
    // Deletes every pending item on a worker and hands the outcome to `done` on the main thread
    // (not when this service is gone by then). Deleted nodes leave the list and keep their mark;
    // failed ones stay. Posts "diskSpaceChanged" when at least one item was deleted.
    void executeDeletion(CompletionHandler done);
    // Removes one path for good, unless the safety rules block it. Empty on success, else why not.
    std::optional<QString> permanentDelete(const std::string& path);

signals:
    // The pending list changed, and with it the marks of the nodes that came or went.
    void changed();

private:
    void finishDeletion(Outcome outcome, const CompletionHandler& done);
    static Outcome deleteFiles(const std::vector<std::string>& paths, FileSystemProviding& fileSystem);

    FileSystemProviding& fileSystem_;
    std::vector<FileNode> pendingItems_;
};

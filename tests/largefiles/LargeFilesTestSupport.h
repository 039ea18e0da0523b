// The Trash of the large-files tests: the real one (in the test's home), except for the paths a test
// makes fail; with `gate` set each move first waits for the test to release it.
#pragma once

#include "scan/DefaultFileSystem.h"
#include "scan/FileSystemProviding.h"

#include <QSemaphore>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeTrash : public FileSystemProviding {
public:
    std::set<std::string> failing;
    QSemaphore* gate = nullptr;

    std::optional<QString> trashItem(const std::string& path) override
    {
        if (gate) gate->acquire();
        std::lock_guard lock(mutex_);
        asked_.push_back(path);
        if (failing.count(path)) return QStringLiteral("Permission denied");
        return DefaultFileSystem::shared().trashItem(path);
    }
    std::optional<QString> removeItem(const std::string&) override { return QStringLiteral("not used"); }
    FileOperations::MoveResult trashWalked(const WalkedItem& item, FileOperations::RecordSlot slot = {}) override
    {
        if (gate) gate->acquire();
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(item.path);
            if (failing.count(item.path)) return {FileOperations::MoveStatus::failed, QStringLiteral("Permission denied")};
        }
        return FileSystemProviding::trashWalked(item, slot);
    }

    std::vector<std::string> asked()
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

// Helpers of the Smart Clean tests (engine and screens): a scanner a test scripts and holds, a file
// system that records and can refuse removals, and an engine over the test's home with its own store.
#pragma once

#include "quarantine/QuarantineService.h"
#include "scan/DefaultFileSystem.h"
#include "smartclean/CleanerService.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QFuture>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace CleanerTest {
using Type = CleanerCategory::CategoryType;
using Found = CleanerItem::Found;

inline const Date kNow = Date::fromSecondsSinceReferenceDate(800000000.0);

// Findings by kind, handed out by a scanner that a test can hold between calls. The state is
// shared with the engine's worker, which may outlive the test.
class ScriptedScanner {
public:
    ScriptedScanner() = default;
    ~ScriptedScanner() { open(); }  // a failed test never leaves the worker waiting

    void set(Type type, std::vector<Found> found)
    {
        std::lock_guard lock(state_->mutex);
        state_->results[type] = std::move(found);
    }
    // Lets `calls` more calls return, then holds again; open() lets every call through.
    void allow(int calls)
    {
        std::lock_guard lock(state_->mutex);
        state_->allowed = calls;
        state_->changed.notify_all();
    }
    void hold() { allow(0); }
    void open() { allow(-1); }
    // The kinds asked for so far, in order (a held call counts once it started).
    std::vector<Type> calls() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    bool waitForCalls(size_t n) const
    {
        return TestEnvironment::waitUntil([&] { return calls().size() >= n; });
    }

    CleanerService::Scanner function() const
    {
        return [state = state_](Type type, const CleanerScanInputs&) {
            std::unique_lock lock(state->mutex);
            state->calls.push_back(type);
            state->changed.wait(lock, [&] { return state->allowed != 0; });
            if (state->allowed > 0) --state->allowed;
            return state->results[type];
        };
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable changed;
        int allowed = -1;
        std::vector<Type> calls;
        std::map<Type, std::vector<Found>> results;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The system's removal, recording each path; a path in `refuse` fails with a reason, and
// `beforeRemoval` (when set) runs on the removal thread just before each item goes.
class RecordingFiles : public FileSystemProviding {
public:
    std::optional<QString> trashItem(const std::string& path) override { return real.trashItem(path); }
    std::optional<QString> removeItem(const std::string& path) override
    {
        if (const std::optional<QString> refused = record(path)) return refused;
        if (beforeRemoval) beforeRemoval(path);
        return real.removeItem(path);
    }
    FileOperations::MoveResult removeWalked(const WalkedItem& item, FileOperations::RecordSlot slot = {}) override
    {
        if (const std::optional<QString> refused = record(item.path))
            return {FileOperations::MoveStatus::failed, *refused};
        if (beforeRemoval) beforeRemoval(item.path);
        return real.removeWalked(item, slot);
    }
    std::vector<std::string> removedPaths()
    {
        std::lock_guard lock(mutex);
        return removed;
    }

    DefaultFileSystem real;
    std::mutex mutex;
    std::vector<std::string> removed;
    std::set<std::string> refuse;
    std::function<void(const std::string& path)> beforeRemoval;

private:
    std::optional<QString> record(const std::string& path)
    {
        std::lock_guard lock(mutex);
        removed.push_back(path);
        if (refuse.count(path)) return QStringLiteral("Operation not permitted");
        return std::nullopt;
    }
};

inline Found found(const std::string& path, uint64_t size, const char* name = nullptr)
{
    Found f;
    f.name = QString::fromUtf8(name ? name : path.c_str());
    f.path = path;
    f.size = size;
    f.iconName = QStringLiteral("doc.fill");
    return f;
}

template <class T>
T await(const QFuture<T>& future)
{
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return future.isFinished(); }));
    return future.resultCount() > 0 ? future.result() : T{};
}

// An engine over the test's home, a store in its quarantine folder, recording file operations
// and a manual clock; "/Applications" and the tools' system markers lie in a scratch folder.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setShared(&clock); }

    CleanerService& engine()
    {
        if (!engine_) {
            store_ = std::make_unique<QuarantineService>(TestEnvironment::home() + "/" + QuarantineService::kFolderName);
            engine_ = std::make_unique<CleanerService>(TestEnvironment::home(), *store_, files,
                                                       TestEnvironment::scratch("system"));
        }
        return *engine_;
    }
    // The engine goes, as when the app quits.
    void dropEngine() { engine_.reset(); }

    QuarantineService& store()
    {
        engine();
        return *store_;
    }

    // Scans and waits for the end.
    void scanToEnd()
    {
        engine().scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete() && !engine().isScanning(); }));
    }

    CleanerCategoryPtr category(Type type)
    {
        for (const CleanerCategoryPtr& c : engine().categories())
            if (c->type() == type) return c;
        return nullptr;
    }

    ManualClock clock{kNow};
    RecordingFiles files;

private:
    std::unique_ptr<QuarantineService> store_;
    std::unique_ptr<CleanerService> engine_;
};
}  // namespace CleanerTest

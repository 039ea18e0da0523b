// Helpers of the quarantine tests: waiting for the store's futures, counting "diskSpaceChanged",
// and the store's file work with seams a test can set.
#pragma once

#include "quarantine/QuarantineFileSystem.h"
#include "quarantine/QuarantineService.h"
#include "support/FileTestSupport.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QuarantineTest {
using namespace FileTest;

bool waitUntilFinished(const std::function<bool()>& finished);

// Waits until the store has read its files (off the main thread).
bool waitLoaded(const QuarantineService& store);

// The folder `dir` open as a store holds it (not locked): what a journal writes into.
QuarantineHeldFolder heldFolder(const std::string& dir);

template <class T>
bool waitFor(const QFuture<T>& future)
{
    return waitUntilFinished([future] { return future.isFinished(); });
}

template <class T>
T await(const QFuture<T>& future)
{
    waitFor(future);
    return future.resultCount() > 0 ? future.result() : T{};
}

// Counts "diskSpaceChanged" while it exists.
class PostCounter {
public:
    PostCounter();
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// The store's real file work, with the seams a test sets.
class SeamFileSystem : public SeamFileOperations<QuarantineFileSystem> {
public:
    std::vector<std::string> prefixes;  // handed out in order, then random ones

    std::string newStoredNamePrefix() const override;

private:
    mutable std::mutex mutex_;
    mutable size_t nextPrefix_ = 0;
};

}  // namespace QuarantineTest

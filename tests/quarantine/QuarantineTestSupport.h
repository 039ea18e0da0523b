// Helpers of the quarantine tests: waiting for the store's futures, counting "diskSpaceChanged",
// a file system whose seams a test can set, and small file readers.
#pragma once

#include "quarantine/QuarantineFileSystem.h"

#include <QFuture>
#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace QuarantineTest {

bool waitUntilFinished(const std::function<bool()>& finished);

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

// The real file work, with the seams a test sets (unset ones behave as the real ones).
class SeamFileSystem : public QuarantineFileSystem {
public:
    std::function<bool(const std::string&)> sameDevice;
    std::function<bool(const std::string&)> trash;
    std::vector<std::string> prefixes;  // handed out in order, then random ones
    std::function<int(const std::string&, const std::string&)> rename;
    std::function<QString(const std::string&)> copyFails;  // a non-empty text fails the copy of that file
    std::function<QString(const std::string&)> sourceRemoval;

    bool onSameDevice(const std::string& path, const std::string& folder) const override;
    bool moveToTrash(const std::string& path) const override;
    std::string newStoredNamePrefix() const override;
    int renameNoReplace(const std::string& from, const std::string& to) const override;
    QString copyData(int fromFd, int toFd, const std::string& fromPath) const override;
    QString removeMovedSource(const std::string& path) const override;

private:
    mutable std::mutex mutex_;
    mutable size_t nextPrefix_ = 0;
};

std::string readFile(const std::string& path);
unsigned modeOf(const std::string& path);
std::vector<std::string> entriesOf(const std::string& folder);  // sorted, hidden ones included
bool isLink(const std::string& path);
std::string linkTarget(const std::string& path);
// A folder on another file system than the test's home (the shared-memory tmpfs), or empty when
// there is none; removed with the test.
std::string otherVolumeFolder();

// A folder that counts as another volume: the tmpfs when there is one, else a scratch folder with
// renames out of or into it failing as across devices (set on `files`).
std::string anotherVolume(SeamFileSystem& files);

}  // namespace QuarantineTest

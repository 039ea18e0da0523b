// The store's folder as the store, or one of its batches, holds it: its path, its locked
// descriptor, and its device and inode, taken once when it is held. Moves, the journal and the list
// go into the folder through the descriptor, and only while the path still names it: a folder
// moved aside, removed or replaced meanwhile takes nothing more, and the path is never looked up
// again to find another.
#pragma once

#include "platform/UniqueFd.h"

#include <QString>
#include <memory>
#include <string>
#include <sys/types.h>

class QuarantineHeldFolder {
public:
    // None: nothing may go into the store.
    QuarantineHeldFolder() = default;
    // The folder `lock` holds open (and locked) at `path`; none when the lock holds nothing.
    QuarantineHeldFolder(std::string path, std::shared_ptr<UniqueFd> lock);

    bool held() const { return lock_ != nullptr; }
    int fd() const { return lock_ ? lock_->get() : -1; }
    dev_t device() const { return device_; }
    const std::string& path() const { return path_; }
    const std::shared_ptr<UniqueFd>& lock() const { return lock_; }
    // Empty while the folder is held and its path still names it; otherwise why nothing may go
    // into it, a sentence for the log.
    QString unusableWhy() const;

private:
    std::string path_;
    std::shared_ptr<UniqueFd> lock_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

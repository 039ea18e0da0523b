// The swap a walk must survive: a folder of the walked tree replaced by a link to a sentinel folder
// that holds byte copies of its files (so any read of them would make a duplicate group or a photo
// pair), each with its access time set before its modification time (so any read moves it). Armed,
// the swap happens when a walk has just listed the folder's parent; or at once, before a removal.
#pragma once

#include <string>
#include <vector>

class LinkSwap {
public:
    // `folder`: an absolute path below a walked root.
    explicit LinkSwap(std::string folder);
    ~LinkSwap();  // the walks' hook is cleared
    LinkSwap(const LinkSwap&) = delete;
    LinkSwap& operator=(const LinkSwap&) = delete;

    // Swaps the folder as soon as any walk has listed its parent (once).
    void armForWalk();
    // Swaps it now.
    void swapNow();
    bool swapped() const { return swapped_; }

    const std::string& sentinel() const { return sentinel_; }
    // Every file of the sentinel, absolute.
    const std::vector<std::string>& sentinelFiles() const { return files_; }
    // True when every sentinel file is still there, unchanged, and unread.
    bool sentinelUntouched() const;

private:
    std::string folder_;
    std::string sentinel_;
    std::vector<std::string> files_;
    bool swapped_ = false;
};

// The writer of the quarantine store's write-ahead journal ".manifest.journal": before items move
// into the store their records are appended and flushed to disk, so a crash or a full disk before
// the next manifest save leaves every moved item recorded. One writer per quarantine batch, on the
// store's worker; QuarantineService reads, merges and removes the journal on the main thread.
#pragma once

#include "quarantine/QuarantineItem.h"

#include <QString>
#include <string>
#include <vector>

class QuarantineJournal {
public:
    explicit QuarantineJournal(std::string path);
    ~QuarantineJournal();
    QuarantineJournal(const QuarantineJournal&) = delete;
    QuarantineJournal& operator=(const QuarantineJournal&) = delete;

    // Appends the entries and flushes them to disk. The first append creates the file (0600) and
    // flushes its folder once. Empty on success; otherwise the system's reason, and nothing of this
    // call is left in the file as far as the file system allows. An append that would take the
    // file past the store's size limit is refused (the reason of EFBIG).
    QString append(const std::vector<QuarantineItem>& entries);

private:
    QString open();

    std::string path_;
    int fd_ = -1;
    off_t size_ = 0;
    bool needsLineBreak_ = false;  // an earlier run left a line cut short at the end
};

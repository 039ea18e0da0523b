// The writer of the quarantine store's write-ahead journal ".manifest.journal": before items move
// into the store their records are appended and flushed to disk, so a crash or a full disk before
// the next manifest save leaves every moved item recorded; before records are deleted for good, a
// line announces them, so a deletion cut short is finished at the next start rather than brought
// back (where not even one line fits, QuarantineService removes a record's files whole first).
// One writer at a time, on the store's worker; QuarantineService reads, merges and removes the
// journal when it loads.
#pragma once

#include "quarantine/QuarantineHeldFolder.h"
#include "quarantine/QuarantineItem.h"

#include <QString>
#include <QUuid>
#include <cerrno>
#include <string>
#include <vector>

class QuarantineJournal {
public:
    // The journal of the folder held: opened through its descriptor, whatever folder its path names
    // by then; with none held, nothing can be written.
    explicit QuarantineJournal(QuarantineHeldFolder folder);
    ~QuarantineJournal();
    QuarantineJournal(const QuarantineJournal&) = delete;
    QuarantineJournal& operator=(const QuarantineJournal&) = delete;

    // Appends the entries and flushes them to disk. The first append creates the file (0600) and
    // flushes its folder once. Empty on success; otherwise the system's reason, and nothing of this
    // call is left in the file as far as the file system allows. An append that would take the
    // file past the store's size limit is refused (the reason of EFBIG).
    QString append(const std::vector<QuarantineItem>& entries);
    // Announces, flushed to disk, that the records `ids` are about to be deleted for good.
    QString appendPurge(const std::vector<QUuid>& ids);
    // Whether the last failed call failed for want of room (a full disk or quota): fewer entries,
    // or room made, may still go.
    bool lastFailedForRoom() const { return lastError_ == ENOSPC || lastError_ == EDQUOT; }

private:
    QString open();
    QString write(QByteArray bytes);

    QuarantineHeldFolder folder_;
    int fd_ = -1;
    off_t size_ = 0;
    int lastError_ = 0;
};

// The quarantine store's file work: the safe moves, removals and sizes of FileOperations, plus the
// store's own seams, the random part of a stored name and the reading of its own files. One object
// without state, shared by QuarantineService with its worker thread; tests replace it to fake a
// device boundary, make a step fail, choose the stored names or hold a read.
#pragma once

#include "platform/FileOperations.h"

#include <cstddef>
#include <string>

class QuarantineFileSystem : public FileOperations {
public:
    // The random part of a stored name: 8 upper-case hexadecimal digits.
    virtual std::string newStoredNamePrefix() const;
    // A store file (the manifest, the journal) whole, when it is a regular file of at most `limit`
    // bytes, without ever waiting on a FIFO or device: 0, or why not (FileReading's errno: ENOENT
    // when there is none, EINVAL when it is not a regular file, EFBIG when it is larger).
    virtual int readStoreFile(const std::string& path, size_t limit, std::string& out) const;
};

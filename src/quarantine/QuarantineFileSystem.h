// The quarantine store's file work: the safe moves, removals and sizes of FileOperations, plus the
// store's own seam, the random part of a stored name. One object without state, shared by
// QuarantineService with its worker thread; tests replace it to fake a device boundary, make a step
// fail or choose the stored names.
#pragma once

#include "platform/FileOperations.h"

#include <string>

class QuarantineFileSystem : public FileOperations {
public:
    // The random part of a stored name: 8 upper-case hexadecimal digits.
    virtual std::string newStoredNamePrefix() const;
};

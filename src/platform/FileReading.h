// Reading small files and folder listings the way the platform readers need them: a file is read
// only when it is a regular file within a size cap (a FIFO or device never blocks the reader), and a
// listing says whether the folder could be read at all. Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace FileReading {
// The whole file at `path` (a link is followed) when it is a regular file of at most `maxBytes`;
// nothing otherwise, or when it cannot be read. `error`, when given, then says why: the errno of the
// failed call (ENOENT when there is no file), EINVAL when it is not a regular file, EFBIG when it is
// larger than `maxBytes`.
std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes, int* error = nullptr);
// The same for the entry `name` of a folder the caller holds open, not following a link there.
std::optional<std::string> readSmallFileAt(int dirFd, const std::string& name, size_t maxBytes, int* error = nullptr);
// What such an `error` means, for a log line.
std::string errorText(int error);
// The names in `folder` ("." and ".." left out) in the order the listing gives them; nothing when
// the folder cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::string& folder);
}  // namespace FileReading

// Reading small files and folder listings the way the platform readers need them: a file is read
// only when it is a regular file within a size cap (a FIFO or device never blocks the reader), a
// listing says whether the folder could be read at all, and a JSON text is checked for nesting
// before a parser builds it. Stateless; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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
// The names in the open folder `dirFd` ("." and ".." left out), added to `names`; false (errno set)
// when the listing failed part-way, what was listed kept.
bool listNamesAt(int dirFd, std::vector<std::string>& names);
// Whether arrays and objects in the JSON `text` nest at most `most` deep, stopping at the first that
// goes deeper: a parser builds every level before it finds the text bad, and a file of 4 MiB of "["
// took seconds. Brackets inside strings do not count; whether the rest is JSON is the parser's to say.
bool jsonNestsAtMost(std::string_view text, int most);
}  // namespace FileReading

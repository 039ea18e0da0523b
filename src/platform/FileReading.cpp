/*
 * Reads small regular files by path or relative to an open folder, lists folder entries, and
 * checks JSON nesting before a parser sees it. Both read entry points open the file and pass the
 * descriptor, or -1 on failure, to readOpened. readOpened owns it from then on: it rejects
 * non-regular and oversized files, reads in chunks up to the cap, closes the descriptor, and
 * reports an errno-style code. The two listers differ in how they report failure: one returns
 * nothing when the folder cannot be opened, the other a flag with errno set.
 */
#include "platform/FileReading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace FileReading {

namespace {
// Reads the open file `fd` (closed here; -1 when its open failed, errno telling why).
std::optional<std::string> readOpened(int fd, size_t maxBytes, int* error)
{
    int failure = 0;
    std::optional<std::string> out;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        failure = errno;
    } else if (!S_ISREG(st.st_mode)) {
        failure = EINVAL;
    } else if (static_cast<size_t>(st.st_size) > maxBytes) {
        failure = EFBIG;
    } else {
        // Read in pieces until the end: the file may grow after fstat (or, like those in /proc, say
        // size 0), and a buffer of the whole cap would be filled for nothing.
        std::string bytes;
        bytes.reserve(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1);
        char chunk[16384];
        // The loop stops once one byte past the cap is held, so a file that grew after fstat is
        // never read whole. With maxBytes 10 and a 20-byte file, the first read appends 20 bytes,
        // the loop ends, and the check below gives EFBIG.
        while (bytes.size() <= maxBytes) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            // A read interrupted by a signal is retried rather than reported as a failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failure = errno;
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        if (failure == 0 && bytes.size() > maxBytes) failure = EFBIG;
        if (failure == 0) out = std::move(bytes);
    }
    if (fd >= 0) ::close(fd);
    if (error) *error = failure;
    return out;
}
}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes, int* error)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat check then rejects
    // it with EINVAL. O_NOCTTY keeps a terminal from becoming the controlling one.
    return readOpened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), maxBytes, error);
}

std::optional<std::string> readSmallFileAt(int dirFd, const std::string& name, size_t maxBytes, int* error)
{
    // O_NOFOLLOW makes the open fail when `name` itself is a symbolic link.
    return readOpened(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW), maxBytes,
                      error);
}

std::string errorText(int error)
{
    // EINVAL gets its own text because readOpened uses it for a file that is not regular.
    return error == EINVAL ? std::string("not a regular file") : std::string(std::strerror(error));
}

std::optional<std::vector<std::string>> listNames(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

bool listNamesAt(int dirFd, std::vector<std::string>& names)
{
    // fdopendir hands its descriptor to closedir, so a duplicate is used and the caller's dirFd
    // stays open.
    const int copy = ::dup(dirFd);
    if (copy < 0) return false;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return false;
    }
    // readdir returns null both at the end and on an error, so only a changed errno tells the two
    // apart.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int err = errno;
    ::closedir(dir);
    // closedir may overwrite errno, so the listing's errno is put back for the caller.
    errno = err;
    return err == 0;
}

bool jsonNestsAtMost(std::string_view text, int most)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote inside a string does
            // not end it.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // For "[[1]]" with most 1, the second bracket makes depth 2 and the check fails at
            // once.
            if (++depth > most) return false;
        } else if (c == ']' || c == '}') {
            // A closer with no opener before it also fails the check.
            if (--depth < 0) return false;
        }
    }
    return true;
}

}  // namespace FileReading

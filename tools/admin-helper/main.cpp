// tarnby_admin_helper: lists every entry below one folder as JSON lines, for the administrator
// scan, which runs it with administrator rights to reach folders the user cannot read.
//
// Usage: tarnby_admin_helper <path>
// Each entry is one line {"path":…,"name":…,"size":…,"isDir":…,"parentPath":…}: files and
// symbolic links with their own size (links are never followed), folders with size 0 before
// everything below them. The walk stays on the root's device and walks through open folders
// (openat), so no depth or path length stops it. Standard error gets "__SCAN_COMPLETE__<count>"
// at the end, plus " skipped=<n>" for entries whose path is not UTF-8 and so cannot be written
// as JSON. Exit status: 0 after a walk, 1 when the walk cannot start, 2 without an argument.
// The helper ends when its output is closed (the scan was cancelled).

#include "foundation/Utf8.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(uint64_t(id.dev) * 0x9E3779B97F4A7C15ull ^ id.ino); }
};

class Output {
public:
    Output() { buffer_.reserve(1 << 17); }

    void entry(std::string_view path, std::string_view name, uint64_t size, bool isDir, std::string_view parent)
    {
        buffer_ += "{\"path\":";
        string(path);
        buffer_ += ",\"name\":";
        string(name);
        buffer_ += ",\"size\":";
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, size).ptr;
        buffer_.append(digits, end);
        buffer_ += isDir ? ",\"isDir\":true" : ",\"isDir\":false";
        buffer_ += ",\"parentPath\":";
        string(parent);
        buffer_ += "}\n";
        if (buffer_.size() >= (1 << 16)) flush();
    }

    void flush()
    {
        size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) std::_Exit(1);  // the reader is gone: the scan was cancelled
            done += size_t(n);
        }
        buffer_.clear();
    }

private:
    void string(std::string_view text)
    {
        buffer_ += '"';
        for (const char c : text) {
            switch (c) {
            case '"': buffer_ += "\\\""; break;
            case '\\': buffer_ += "\\\\"; break;
            case '\n': buffer_ += "\\n"; break;
            case '\r': buffer_ += "\\r"; break;
            case '\t': buffer_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    buffer_ += escape;
                } else {
                    buffer_ += c;
                }
            }
        }
        buffer_ += '"';
    }

    std::string buffer_;
};

std::string_view lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentOf(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool listable(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode); }

// A folder being read; its path is the first `length` bytes of the walk's path buffer.
struct Frame {
    DIR* dir;
    size_t length;
    FileId id;
    bool utf8;  // the path so far is UTF-8, so entries below it can be written
};

class Walk {
public:
    Walk(Output& out) : out_(out) {}

    void run(const std::string& root)
    {
        struct stat st;
        if (::lstat(root.c_str(), &st) != 0) return;  // nothing to list, not an error
        const bool utf8 = Utf8::isValid(root);
        const std::string_view name = lastComponent(root);
        const std::string_view parent = parentOf(root);
        if (listable(st)) {
            report(utf8, root, name, st.st_size, false, parent);
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        report(utf8, root, name, 0, true, parent);

        rootDevice_ = st.st_dev;
        path_ = root;
        while (path_.size() > 0 && path_.back() == '/') path_.pop_back();  // "/" becomes "", children "/x"
        enter(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), st, utf8);

        while (!frames_.empty()) {
            Frame& frame = frames_.back();
            errno = 0;
            const dirent* d = ::readdir(frame.dir);
            if (!d) {
                ancestors_.erase(frame.id);
                ::closedir(frame.dir);
                frames_.pop_back();
                continue;
            }
            const std::string_view childName = d->d_name;
            if (childName == "." || childName == "..") continue;
            child(frame, d->d_name);
        }
    }

    uint64_t listed() const { return listed_; }
    uint64_t skipped() const { return skipped_; }

private:
    void child(const Frame& frame, const char* entryName)
    {
        const std::string_view name = entryName;
        const int folder = ::dirfd(frame.dir);
        const size_t length = frame.length;
        const bool utf8 = frame.utf8 && Utf8::isValid(name);
        struct stat st;
        if (::fstatat(folder, entryName, &st, AT_SYMLINK_NOFOLLOW) != 0) return;

        path_.resize(length);
        const std::string_view parent = length == 0 ? std::string_view("/") : std::string_view(path_).substr(0, length);
        const std::string parentCopy(parent);  // path_ grows below
        path_ += '/';
        path_ += name;
        if (listable(st)) {
            report(utf8, path_, name, uint64_t(st.st_size), false, parentCopy);
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        if (ancestors_.contains(FileId{st.st_dev, st.st_ino})) return;  // a loop through a bind mount
        report(utf8, path_, name, 0, true, parentCopy);
        if (st.st_dev != rootDevice_) return;  // another volume: listed, not entered
        enter(::openat(folder, entryName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC), st, utf8);
    }

    // Pushes the opened folder; a folder that cannot be read stays listed and empty.
    void enter(int fd, const struct stat& expected, bool utf8)
    {
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                std::fprintf(stderr, "tarnby_admin_helper: too many open folders at depth %zu\n", frames_.size());
            return;
        }
        struct stat st;
        // The entry may have been replaced between its status and its opening.
        if (::fstat(fd, &st) != 0 || st.st_dev != expected.st_dev || st.st_ino != expected.st_ino) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const FileId id{st.st_dev, st.st_ino};
        ancestors_.insert(id);
        frames_.push_back(Frame{dir, path_.size(), id, utf8});
    }

    void report(bool utf8, std::string_view path, std::string_view name, uint64_t size, bool isDir,
                std::string_view parent)
    {
        if (!utf8) {
            ++skipped_;
            return;
        }
        out_.entry(path, name, size, isDir, parent);
        ++listed_;
    }

    Output& out_;
    std::string path_;
    std::vector<Frame> frames_;
    std::unordered_set<FileId, FileIdHash> ancestors_;
    dev_t rootDevice_ = 0;
    uint64_t listed_ = 0;
    uint64_t skipped_ = 0;
};

void raiseOpenFileLimit()
{
    rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("Usage: helper <path>\n", stderr);
        return 2;
    }
    const std::string root = argv[1];
    if (root.empty()) return 1;

    std::signal(SIGPIPE, SIG_DFL);  // a closed output ends the helper even if SIGPIPE was ignored
    raiseOpenFileLimit();

    Output out;
    Walk walk(out);
    walk.run(root);
    out.flush();

    std::string done = "__SCAN_COMPLETE__" + std::to_string(walk.listed());
    if (walk.skipped() > 0) done += " skipped=" + std::to_string(walk.skipped());
    done += '\n';
    std::fputs(done.c_str(), stderr);
    return 0;
}

// Reads every folder below one root on several threads: the engine under the disk scan and the
// folder-size measurement. It owns the threads, the shared list of folders still to read, the
// open-descriptor budget and the order in which folders finish; a Visitor decides what each entry
// means. Each call of run() is one walk with threads of its own (the calling thread is one of
// them), so callers on a thread pool never wait for a pool thread that cannot come.
//
// Rules the engine keeps for every visitor:
// - A folder is read by one thread at a time, with its entries in the order the file system lists
//   them; its subfolders are shared out as work. Nothing is followed through a symbolic link: a
//   folder set aside without its descriptor is opened again below the root with links refused,
//   and must still be the same folder (device and inode) or it is not read.
// - A folder finishes (Visitor::finished) only after everything below it has finished, on
//   whichever thread completed the last piece.
// - Folders waiting with an open descriptor stay under one process-wide budget, so no number of
//   walks, and no width or depth of tree, runs the process out of descriptors (a visitor keeps at
//   most kVisitorDescriptors of its own open per thread).
// - An exception thrown by the visitor (a cancel) stops every thread; run() closes what is open
//   and throws it again on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>

class FolderWalk {
private:
    class Walk;

public:
    struct Entry {
        const char* name;  // NUL-terminated, for the *at() calls
        uint32_t length;
        unsigned char type;  // d_type: DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN, ...
    };
    class Folder;

    // What a visitor may do while it reads one folder.
    class Reader {
    public:
        // The index of the thread reading, below threadCount(): for per-thread scratch state.
        unsigned thread() const { return thread_; }
        // True when `st` is the folder being read or one of the folders above it.
        bool isOwnAncestry(const struct stat& st) const;
        // Hands an open subfolder (ownership of `fd` included; `dev` and `ino` from its fstat) to
        // the walk. `token` is the visitor's own mark for it, given back in read() and finished().
        void descend(int fd, dev_t dev, ino_t ino, std::string_view name, uint64_t token);

    private:
        friend class Walk;
        Reader(Walk& walk, unsigned thread, Folder* folder) : walk_(walk), thread_(thread), folder_(folder) {}
        Walk& walk_;
        unsigned thread_;
        Folder* folder_;
    };

    class Visitor {
    public:
        virtual ~Visitor() = default;
        // One folder: `fd` stays open while this runs; `entries` leave out "." and "..".
        virtual void read(Reader& reader, int fd, uint64_t token, std::span<const Entry> entries) = 0;
        // The folder `token` and all below it are done. `thread` as in Reader::thread().
        virtual void finished(unsigned thread, uint64_t token) = 0;
    };

    struct Options {
        unsigned threads = 0;  // 0: the CPUs this process may run on, at least 2
    };

    // The number of threads a walk with these options uses at most.
    static unsigned threadCount(const Options& options);
    // Walks below the folder `rootFd` (taken over and closed), whose status is `rootStat`.
    static void run(int rootFd, const struct stat& rootStat, uint64_t rootToken, Visitor& visitor, Options options);
    // The folders that may wait with an open descriptor, across all walks of the process.
    static size_t descriptorBudget();
    // Descriptors a visitor may hold open at once on each thread, beyond the folder being read.
    static constexpr unsigned kVisitorDescriptors = 16;
};

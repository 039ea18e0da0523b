// Answers the snapshot tool's two verbs from btrfs, so the Snapshots module lists and deletes real
// local snapshots here: the read-only snapshots of the file system of "/" are the local snapshots,
// named after their creation time. Container engines keep their layers as snapshots below a
// "var/lib/" folder, and a snapshot mounted anywhere (the one "/" runs from, when the system was
// booted into one, or one mounted in another process's mount namespace) is in use; those are never
// listed nor deleted. Used by SnapshotService's default runner; stateless, any thread.
#pragma once

#include "foundation/ShellRunner.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LocalSnapshotTool {
public:
    static constexpr const char* kBtrfs = "/usr/bin/btrfs";
    static constexpr std::string_view kListHeader = "Snapshots for disk /:\n";
    static constexpr std::string_view kNamePrefix = "com.apple.TimeMachine.";
    static constexpr std::string_view kNameSuffix = ".local";

    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Command&) const = default;
    };

    // What the tool reads of the system; tests replace it.
    struct Sources {
        // The text of /proc/self/mountinfo; nothing when it cannot be read. Read afresh for every
        // listing and again just before a deletion.
        std::function<std::optional<std::string>()> mountinfo;
        // The process folder ("/proc") whose processes' mount tables are read with it, each mount
        // namespace once; empty: the tool's own table alone.
        std::string procRoot;
        // The btrfs program; empty when this system has none.
        std::string btrfs;
        // Runs `program` with `arguments` in the C locale, both streams in one text. Throws
        // ShellRunner::LaunchError when it cannot be started.
        std::function<ShellRunner::Exit(const std::string& program, const std::vector<std::string>& arguments)> run;
    };
    static Sources defaultSources();

    // One snapshot of a listing: its subvolume ID and its creation time as "yyyy-MM-dd-HHmmss".
    struct Snapshot {
        std::string id;
        std::string stamp;
    };

    explicit LocalSnapshotTool(Sources sources = defaultSources());

    // The tool's answer to `arguments`: "listlocalsnapshots /" or "deletelocalsnapshots <stamp>".
    // Status 0 and the tool's text, or a non-zero status and why.
    ShellRunner::Exit answer(const std::vector<std::string>& arguments) const;

    // The command that deletes the snapshot dated `stamp` as administrator, from a fresh listing:
    // none unless exactly one snapshot carries the stamp.
    std::optional<Command> deletionCommand(const std::string& stamp) const;

    // The program that answers: this system's btrfs, or its usual path when there is none.
    std::string program() const;

    // The subvolume IDs ("subvolid=") of every mount of the file system of "/", in the tool's own
    // mount table and in `others`, when the mount the tool sees at "/" (the last one mounted there)
    // is btrfs. Nothing when it is not, or when a mount of that file system does not name its
    // subvolume: then no snapshot can be told to be unused.
    static std::optional<std::vector<std::string>> mountedSubvolumes(const std::string& mountinfo,
                                                                      const std::vector<std::string>& others = {});
    // The mount tables of the processes below `procRoot` that can be read, one per mount namespace
    // (by its "ns/mnt" link; where that cannot be read, tables of the same text count once), the
    // namespace of "self" left out.
    static std::vector<std::string> otherMountTables(const std::string& procRoot);
    // The mount table at `path` (a regular file, read without blocking, at most kMountInfoLimit).
    static std::optional<std::string> readMountInfo(const std::string& path);
    static constexpr size_t kMountInfoLimit = 16 * 1024 * 1024;
    // The snapshots of a "btrfs subvolume list -s -r" listing, in its order, without those below a
    // "var/lib/" folder; lines that do not read are skipped.
    static std::vector<Snapshot> parseListing(std::string_view listing);
    // Exactly four, two, two and six digits joined by "-".
    static bool isStamp(std::string_view text);

private:
    // The snapshots of "/", or the failed listing's exit.
    struct Listing {
        std::vector<Snapshot> snapshots;
        std::optional<ShellRunner::Exit> failure;
    };
    // mountedSubvolumes of a fresh read of the mount tables.
    std::optional<std::vector<std::string>> mountedNow() const;
    Listing list() const;
    ShellRunner::Exit runBtrfs(const std::vector<std::string>& arguments) const;
    // The single snapshot carrying `stamp`, unmounted at a fresh look at the mount table after the
    // listing, or the exit that answers its deletion otherwise.
    std::optional<Snapshot> single(const std::string& stamp, ShellRunner::Exit& refusal) const;
    ShellRunner::Exit remove(const std::string& stamp) const;

    Sources sources_;
};

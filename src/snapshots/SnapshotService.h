// Lists and deletes the startup volume's local snapshots by running the snapshot tool
// ("/usr/bin/tmutil", answered here by LocalSnapshotTool from btrfs, which is the program a failure
// names) and reading what it prints; a deletion the user may not make is retried once through the
// administrator prompt. Keeps no state and has no shared instance: the scan view model creates one
// and the snapshots screen receives that one; Smart Clean makes its own to ask whether any snapshot
// exists. Any thread.
#pragma once

#include "foundation/ShellRunner.h"
#include "platform/LocalSnapshotTool.h"
#include "scan/SnapshotInfo.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AdminRunner;

class SnapshotService {
public:
    static constexpr const char* kTool = "/usr/bin/tmutil";
    static inline const QString kNamePrefix = QStringLiteral("com.apple.TimeMachine.");
    static inline const QString kVolumeName = QStringLiteral("/");

    // A command that ended with a non-zero status: the executable and everything it printed.
    class SnapshotError : public ShellRunner::Error {
    public:
        static SnapshotError commandFailed(std::string path, std::string output);
        // "Command '<path>' failed: <output>", the output unchanged (its last line break too).
        QString description() const override;

        std::string path;
        std::string output;

    private:
        SnapshotError(std::string path, std::string output) : path(std::move(path)), output(std::move(output)) {}
    };

    // What the service runs; tests replace it. Both are called on worker threads.
    struct Tools {
        // Runs `executable` with both streams on one pipe, drained while it runs. Throws
        // ShellRunner::LaunchError when it cannot be started.
        std::function<ShellRunner::Exit(const std::string& executable, const std::vector<std::string>& arguments)> run;
        // The administrator command that deletes the snapshot dated `stamp`, looked up afresh; none
        // when no single snapshot carries it.
        std::function<std::optional<LocalSnapshotTool::Command>(const std::string& stamp)> adminDeletion;
        // The program that really runs for `executable`, which a failure names; unset: `executable`.
        std::function<std::string(const std::string& executable)> ranProgram;
    };
    static Tools defaultTools();
    // The tools with a stand-in made by `standIn` (afresh for every command) answering for the
    // snapshot tool.
    static Tools standInTools(std::function<LocalSnapshotTool()> standIn);

    // A listing's outcome for an asynchronous caller: the snapshots, or the error.
    struct Listing {
        std::vector<SnapshotInfo> snapshots;
        std::shared_ptr<const ShellRunner::Error> error;
    };
    using ListingCallback = std::function<void(const Listing&)>;
    // A deletion's outcome: null on success.
    using DeletionCallback = std::function<void(std::shared_ptr<const ShellRunner::Error> error)>;

    explicit SnapshotService(Tools tools = defaultTools());

    // Runs a command and returns everything it printed, both streams in the order written, decoded
    // as UTF-8 (empty when it is not) and untrimmed. Throws SnapshotError for a non-zero status
    // (a signal counts), ShellRunner::LaunchError when it cannot be started. Blocks its thread.
    std::string runCommand(const std::string& executable, const std::vector<std::string>& arguments) const;

    // The snapshots a listing names, newest first (equal dates keep the listing's order); lines that
    // do not name one are skipped. Each gets a new id.
    static std::vector<SnapshotInfo> parseSnapshots(const std::string& output);
    // The date a name's stamp ("yyyy-MM-dd-HHmmss", local time) stands for; none when it does not read.
    static std::optional<Date> dateOfStamp(const QString& stamp);
    // The stamp of a snapshot name: its fourth "."-separated part; none when it has fewer.
    static std::optional<QString> stampOf(const QString& name);

    // Blocking forms, for worker threads.
    std::vector<SnapshotInfo> listSnapshots() const;
    // Deletes the snapshot dated `dateString`, retrying through `admin` (the runner the job took
    // when it was queued: AdminRunner::held) when the plain deletion fails; posts
    // "diskSpaceChanged" once it is gone. Throws the last attempt's error.
    void deleteSnapshot(const std::string& dateString, AdminRunner& admin) const;

    // The same on a worker thread; `done` runs on `context`'s thread unless `context` is gone.
    void listSnapshots(QObject* context, ListingCallback done) const;
    void deleteSnapshot(const std::string& dateString, QObject* context, DeletionCallback done) const;

private:
    std::shared_ptr<const Tools> tools_;
};

// The administrator scan: reaches the folders the normal walk cannot read by running the helper
// program built with the project (tarnby_admin_helper) with administrator rights, and turns its
// output into a FileNode tree: a new one, or the current tree with the entries it lacked added in
// place. The scan view model owns one. Main thread only; the helper runs on a worker.
//
// The helper is found next to the executable or in an installed libexec folder, and only a helper
// that nobody but root can replace (AdminHelperLocator) is run, by its absolute path, through
// AdminRunner. Without one the scan ends as compileFailed, its silent way out, and says why in the
// log. Nothing is written to a temporary folder or compiled at run time.
#pragma once

#include "foundation/ShellRunner.h"
#include "scan/AdminHelperLocator.h"
#include "scan/AtomicFlag.h"
#include "scan/FileNode.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Clock;

class PrivilegedScanner : public QObject {
    Q_OBJECT
public:
    // The scanner's own failures; description() is the text the user would see.
    class AdminScanError {
    public:
        enum class Kind { scriptFailed, alreadyRunning, compileFailed, cancelled, userCancelled };
        static AdminScanError scriptFailed(QString text) { return AdminScanError(Kind::scriptFailed, std::move(text)); }
        static AdminScanError alreadyRunning() { return AdminScanError(Kind::alreadyRunning, {}); }
        static AdminScanError compileFailed() { return AdminScanError(Kind::compileFailed, {}); }
        static AdminScanError cancelled() { return AdminScanError(Kind::cancelled, {}); }
        static AdminScanError userCancelled() { return AdminScanError(Kind::userCancelled, {}); }

        Kind kind() const { return kind_; }
        const QString& text() const { return text_; }  // scriptFailed only
        QString description() const;
        friend bool operator==(const AdminScanError&, const AdminScanError&) = default;

    private:
        AdminScanError(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        QString text_;
    };

    // How a scan ended: a tree, or one of the two kinds of failure.
    struct Outcome {
        std::optional<FileNode> root;
        std::optional<AdminScanError> error;
        // Any other failure (the runner could not be started): its description.
        std::optional<QString> otherError;
    };
    using CompletionHandler = std::function<void(Outcome)>;

    // Progress labels and log lines; %1, %2... are filled in order.
    static constexpr const char* kPreparingLabel = "Preparing admin scan...";
    static constexpr const char* kCompilingLabel = "Compiling scanner...";
    static constexpr const char* kRequestingLabel = "Requesting administrator privileges...";
    static constexpr const char* kBuildingLabel = "Building file tree...";
    static constexpr const char* kStartedLog = "Admin scan started: %1";
    static constexpr const char* kCompleteLog = "Admin scan complete: %1 files, %2s";
    static constexpr const char* kRateLog = "Admin scan rate: %1 files/s";
    static constexpr const char* kFailedLog = "Admin scan failed: %1";
    static constexpr const char* kCancelledLog = "Admin scan cancelled";
    static constexpr const char* kUnavailableLog =
        "Administrator scan unavailable: the helper is not installed in a folder only root can write";

    // Finds the helper to run (its path); tests give a fixed answer. Empty: none may be run.
    using HelperLocator = std::function<std::optional<std::string>()>;

    // Reads elapsed time from `clock`, or from Clock::shared() when none is given.
    explicit PrivilegedScanner(Clock* clock = nullptr, QObject* parent = nullptr);
    // Stops a running helper; its outcome is not delivered.
    ~PrivilegedScanner() override;

    // ---- Published state ----
    bool isRunning() const { return isRunning_; }
    // The current step's label; keeps the last one after a scan.
    const QString& progress() const { return progress_; }
    // The number of entries the last scan added.
    int64_t filesFound() const { return filesFound_; }

    // Scans `path` as administrator and hands the outcome to `done` on the main thread, always
    // after this call has returned. With `existingRoot` whose path is `path`, adds to that tree what
    // it lacks and returns it; otherwise returns a new tree whose root is `path`. A call while a scan
    // runs ends with alreadyRunning and changes nothing else.
    void scanAsAdmin(const std::string& path, std::optional<FileNode> existingRoot, CompletionHandler done);
    // Asks a running scan to stop, the helper included (it ends when its output is closed).
    void cancel();

    void setHelperLocator(HelperLocator locator);

    // The parse step, by itself. Lines (any line ends) that decode as helper entries are added
    // below `existingRoot` (or a new root for `rootPath`) unless the tree already holds their
    // path; a missing parent folder is made up. Returns the root, recomputed and sorted, and the
    // number of nodes added, or nothing when `isCancelled` turned true before a line.
    struct Parsed {
        FileNode root;
        int64_t added = 0;
    };
    static std::optional<Parsed> parseOutput(std::string_view output, const std::string& rootPath,
                                             std::optional<FileNode> existingRoot,
                                             const std::function<bool()>& isCancelled = {});

signals:
    void changed();

private:
    struct Run;
    void helperEnded(const std::shared_ptr<Run>& run, const ShellRunner::Result& result);
    void parseEnded(const std::shared_ptr<Run>& run, std::optional<Parsed> parsed);
    void finish(const std::shared_ptr<Run>& run, Outcome outcome);
    void setProgress(const char* label);

    Clock* clock_;
    HelperLocator locator_;
    bool isRunning_ = false;
    QString progress_;
    int64_t filesFound_ = 0;
    AtomicFlag isCancelled_;
    std::shared_ptr<Run> run_;  // the latest run: its helper's stopper
};

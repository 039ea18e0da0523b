/*
 * Runs five system maintenance commands, each as the user, as administrator, or as the user first
 * and then administrator. run marks the kind as running, checks availability through the
 * injectable sources, then dispatches the command to a worker and handles its result in a callback
 * tied to the service. finish records the outcome, clears the running mark and emits changed. A
 * kind already running is not started again, and each ending path calls done once.
 */
#include "maintenance/MaintenanceService.h"

#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "platform/AdminRunner.h"
#include "platform/LinuxPlaces.h"
#include "platform/SystemTools.h"

#include <QRegularExpression>
#include <QString>

namespace {
using Kind = MaintenanceService::MaintenanceTaskKind;
using Road = MaintenanceService::Road;

constexpr std::string_view kThinnedHeader = "Thinned local snapshots:";

// Success messages. reclaimPurgeable's default here is the nothing-thinned message, which run
// replaces when the output reports thinned snapshots.
QString successMessage(Kind kind)
{
    switch (kind) {
    case Kind::rebuildSpotlight: return MaintenanceService::kSpotlightDone;
    case Kind::rebuildLaunchServices: return MaintenanceService::kLaunchServicesDone;
    case Kind::flushDNS: return MaintenanceService::kDnsDone;
    case Kind::reclaimPurgeable: return MaintenanceService::kNothingToThin;
    case Kind::resetQuickLook: return MaintenanceService::kQuickLookDone;
    }
    return {};
}
}  // namespace

const std::array<Kind, 5>& MaintenanceService::allKinds()
{
    static const std::array<Kind, 5> all = {Kind::rebuildSpotlight, Kind::rebuildLaunchServices, Kind::flushDNS,
                                            Kind::reclaimPurgeable, Kind::resetQuickLook};
    return all;
}

QString MaintenanceService::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::rebuildSpotlight: return QStringLiteral("rebuildSpotlight");
    case Kind::rebuildLaunchServices: return QStringLiteral("rebuildLaunchServices");
    case Kind::flushDNS: return QStringLiteral("flushDNS");
    case Kind::reclaimPurgeable: return QStringLiteral("reclaimPurgeable");
    case Kind::resetQuickLook: return QStringLiteral("resetQuickLook");
    }
    return {};
}

MaintenanceService::Command MaintenanceService::command(Kind kind)
{
    switch (kind) {
    case Kind::rebuildSpotlight:
        // Linux has no desktop-wide index that this could rebuild.
        return {Road::administrator, "/usr/bin/mdutil", {"-E", "/"}, false};
    case Kind::rebuildLaunchServices: {
        const std::string dataHome = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
        const std::string applications = Paths::join(dataHome, "applications");
        // The tool fails on a folder that is not there, yet then there is no database to rebuild.
        return {Road::user, "/usr/bin/update-desktop-database", {applications}, !dataHome.empty(), applications};
    }
    case Kind::flushDNS: return {Road::administrator, "/usr/bin/resolvectl", {"flush-caches"}};
    case Kind::reclaimPurgeable:
        return {Road::userThenAdministrator, "/usr/bin/tmutil", {"thinlocalsnapshots", "/", "999999999999", "4"}};
    case Kind::resetQuickLook: return {Road::user, "/usr/bin/qlmanage", {"-r", "cache"}};
    }
    return {};
}

MaintenanceService::Sources MaintenanceService::defaultSources()
{
    Sources sources;
    sources.isAvailable = [](Kind kind) {
        const Command c = command(kind);
        // A kind counts as available only when its command has a counterpart and its executable is
        // present.
        return c.hasCounterpart && SystemTools::isAvailable(c.executable);
    };
    return sources;
}

MaintenanceService& MaintenanceService::shared()
{
    return SharedHolder<MaintenanceService>::get([] { return new MaintenanceService; });
}

MaintenanceService::MaintenanceService() : sources_(defaultSources()) {}

MaintenanceService::~MaintenanceService() = default;

bool MaintenanceService::reportsThinned(const std::string& output)
{
    // Returns false when the header is absent, so the run keeps the default message.
    const size_t header = output.find(kThinnedHeader);
    if (header == std::string::npos) return false;
    // Any line after the header that holds more than white space names a thinned snapshot; line
    // ends may be LF, CRLF or CR.
    const QString rest = QString::fromUtf8(output.substr(header + kThinnedHeader.size()));
    // For example, "Thinned local snapshots:\r\n  \r\nsnap1" splits on each \r and \n; the blank
    // pieces are skipped and "snap1" returns true. A header followed only by spaces returns false.
    for (const QString& line : rest.split(QRegularExpression(QStringLiteral("[\r\n]"))))
        if (!line.trimmed().isEmpty()) return true;
    return false;
}

void MaintenanceService::run(Kind kind, std::function<void()> done)
{
    // A second request for a running kind ends at once and leaves the first run's outcome
    // untouched.
    if (running_.count(kind)) {
        if (done) done();
        return;
    }
    running_.insert(kind);
    // Emitted before any check so observers see the running state, even on the unavailable path
    // that finishes right after.
    emit changed();
    if (!sources_.isAvailable(kind)) {
        finish(kind, Outcome::failure(kNotAvailable), false, done);
        return;
    }
    const Command c = command(kind);
    // The shared administrator runner is picked here, on the main thread; the worker only uses it.
    std::shared_ptr<AdminRunner> admin = AdminRunner::held();
    ShellRunner::dispatch(
        [c, admin] {
            // A missing required path counts as success with empty output, so the tool is not run
            // where it would fail.
            if (!c.neededPath.empty() && !Paths::exists(c.neededPath)) return ShellRunner::Result::success("");
            return ShellRunner::Result::capture([&] {
                if (c.road == Road::administrator) return admin->run(c.executable, c.arguments);
                if (c.road == Road::user) return ShellRunner::run(c.executable, c.arguments);
                try {
                    return ShellRunner::run(c.executable, c.arguments);
                } catch (const ShellRunner::Error&) {
                    // The user's attempt is dropped; only the administrator run's error is shown.
                    return admin->run(c.executable, c.arguments);
                }
            });
        },
        this,
        [this, kind, done = std::move(done)](const ShellRunner::Result& result) {
            if (result.ok()) {
                // Only reclaimPurgeable reads its output, and only a thinned result posts a
                // disk-space change.
                const bool thinned = kind == Kind::reclaimPurgeable && reportsThinned(result.output());
                finish(kind, Outcome::success(thinned ? kThinnedDone : successMessage(kind)), thinned, done);
                return;
            }
            const auto* commandError = result.commandError();
            // A failed command's own output is preferred as the message; other errors use their
            // description.
            const QString message = commandError ? QString::fromStdString(commandError->output) : result.error()->description();
            // Cancellation is detected from the message text and stored as kCancelled instead.
            const bool cancelled = AdminRunner::isCancellation(message.toStdString());
            finish(kind, Outcome::failure(cancelled ? kCancelled : message), false, done);
        });
}

void MaintenanceService::finish(Kind kind, Outcome outcome, bool postDiskChange, const std::function<void()>& done)
{
    // Overwrites the kind's last outcome. The running mark is cleared before changed, so observers
    // see the finished state.
    outcomes_[kind] = std::move(outcome);
    if (postDiskChange) NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    running_.erase(kind);
    emit changed();
    // done runs last, after observers have seen the outcome.
    if (done) done();
}

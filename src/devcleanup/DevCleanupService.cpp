/*
 * Detects four developer tools and cleans them, keeping each tool's state in a Tool record and
 * emitting `changed` after every edit. A detection pass walks tools_ in order through detectStep,
 * and each step starts the next only from its own callback, so probes never overlap; a shared Pass
 * carries the caller's `done` to the end. prune either runs the tool's command under a deadline
 * through runBounded or empties leftover cache folders off the main thread. finishClean then
 * records the outcome and starts a fresh detection before clearing isRunning. Work off the main
 * thread only measures or empties folders; results come back through callbacks that update the
 * Tool records.
 */
#include "devcleanup/DevCleanupService.h"

#include "foundation/AppLifetime.h"
#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/DiskHealthService.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/CacheFolder.h"
#include "platform/LinuxPlaces.h"
#include "platform/SystemTools.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>

namespace {
using Kind = DevCleanupService::Kind;

constexpr const char* kXcrun = "/usr/bin/xcrun";
constexpr const char* kSimulatorFolder = "/Library/Developer/CoreSimulator";
constexpr const char* kSimulatorDevices = "/Library/Developer/CoreSimulator/Devices";
const QString kSeparator = QStringLiteral(" · ");

// The lines of a text that hold more than white space, trimmed.
QStringList contentLines(const QString& text)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (const QString t = line.trimmed(); !t.isEmpty()) lines << t;
    return lines;
}

// Sums each folder's measured size; an empty list gives 0. It is the default cacheSize source, and
// clearCacheDirectory and quickReclaimableEstimate call it directly, so those two ignore replaced
// sources.
uint64_t sizeOfAll(const std::vector<std::string>& folders)
{
    uint64_t total = 0;
    for (const std::string& folder : folders) total += DiskHealthService::calculateFolderSize(folder);
    return total;
}

// The arguments given to each tool's program for a clean. For the simulators they go to kXcrun,
// which prune always runs. The trailing return only serves a value outside the enum.
std::vector<std::string> cleanArguments(Kind kind)
{
    switch (kind) {
    case Kind::docker: return {"system", "prune", "-f"};
    case Kind::homebrew: return {"cleanup"};
    case Kind::npm: return {"cache", "clean", "--force"};
    case Kind::simulators: return {"simctl", "delete", "unavailable"};
    }
    return {};
}
}  // namespace

// Shared by every step's callback for one detection pass; it only carries the caller's completion
// through the chain.
struct DevCleanupService::Pass {
    std::function<void()> done;
};

// The order of this array fixes the order of tools_, and with it the order of detection and of the
// view's cards.
const std::array<Kind, 4>& DevCleanupService::allKinds()
{
    static const std::array<Kind, 4> all = {Kind::docker, Kind::homebrew, Kind::npm, Kind::simulators};
    return all;
}

QString DevCleanupService::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::docker: return QStringLiteral("docker");
    case Kind::homebrew: return QStringLiteral("homebrew");
    case Kind::npm: return QStringLiteral("npm");
    case Kind::simulators: return QStringLiteral("simulators");
    }
    return {};
}

DevCleanupService::Sources DevCleanupService::defaultSources()
{
    Sources sources;
    // Candidate paths in lookup order: firstExisting takes the first one that resolves and exists.
    // The simulators have a single candidate, the same path that prune runs without any lookup.
    sources.programCandidates = [](Kind kind) -> std::vector<std::string> {
        switch (kind) {
        case Kind::docker:
            return {"/usr/local/bin/docker", "/opt/homebrew/bin/docker", "/Applications/Docker.app/Contents/Resources/bin/docker"};
        case Kind::homebrew: return {"/opt/homebrew/bin/brew", "/usr/local/bin/brew"};
        case Kind::npm: return {"/opt/homebrew/bin/npm", "/usr/local/bin/npm", "/usr/bin/npm"};
        case Kind::simulators: return {kXcrun};
        }
        return {};
    };
    sources.cacheSize = sizeOfAll;
    return sources;
}

DevCleanupService& DevCleanupService::shared()
{
    // Created on the first call and kept by the shared holder; the constructor is private, so
    // outside the class this is the only way to get an instance.
    return SharedHolder<DevCleanupService>::get([] { return new DevCleanupService; });
}

DevCleanupService::DevCleanupService() : sources_(defaultSources())
{
    // One Tool per kind, each not installed and with an empty detail until a detection fills it
    // in.
    for (Kind kind : allKinds()) tools_.push_back(Tool{kind});
}

DevCleanupService::~DevCleanupService() = default;

const DevCleanupService::Tool& DevCleanupService::tool(Kind kind) const
{
    // Dereferences without a check; the constructor adds every kind, so a match is always found.
    return *std::find_if(tools_.begin(), tools_.end(), [kind](const Tool& t) { return t.kind == kind; });
}

// Reuses the const lookup; the cast only removes a const that tools_ does not have in this
// non-const member.
DevCleanupService::Tool& DevCleanupService::mutableTool(Kind kind) { return const_cast<Tool&>(tool(kind)); }

// --- Helpers -------------------------------------------------------------------------------

std::vector<std::string> DevCleanupService::cacheFolders(Kind kind)
{
    const std::string home = Paths::homeDirectory();
    switch (kind) {
    case Kind::homebrew: {
        std::vector<std::string> folders = {home + "/Library/Caches/Homebrew"};
        // When the platform cache place is known, a Homebrew folder under it is added. Comparing
        // standardized paths keeps that folder from being measured and emptied twice when it is
        // the same as the home Library one.
        if (const std::string cache = LinuxPlaces::place(LinuxPlaces::Kind::cache); !cache.empty()) {
            const std::string xdgFolder = Paths::join(cache, "Homebrew");
            if (Paths::standardizePath(xdgFolder) != Paths::standardizePath(folders.front())) folders.push_back(xdgFolder);
        }
        return folders;
    }
    case Kind::npm: return {home + "/.npm/_cacache"};
    case Kind::docker:
    case Kind::simulators: break;
    }
    return {};
}

std::optional<std::string> DevCleanupService::firstExisting(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        // Each candidate goes through the system-tool table first, so the path returned may differ
        // from the candidate; a candidate that resolves to an empty path is skipped.
        const std::string program = SystemTools::resolve(path);
        if (!program.empty() && Paths::exists(program)) return program;
    }
    return std::nullopt;
}

QString DevCleanupService::cacheDetail(uint64_t cacheSize, bool hasBinary)
{
    // Three cases. A size of 0 gives kCacheClean whatever hasBinary says; a cache whose program is
    // present gets the download wording; a cache whose program is gone gets the leftover wording.
    if (cacheSize == 0) return kCacheClean;
    if (hasBinary) return kDownloadCachePrefix + ByteFormatter::format(cacheSize);
    return kLeftoverCacheFormat.arg(ByteFormatter::format(cacheSize));
}

QString DevCleanupService::summarize(const QString& text)
{
    const QStringList lines = contentLines(text);
    // Scans from the end, so the last line that mentions reclaimed or freed space wins.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (it->contains(QStringLiteral("reclaimed"), Qt::CaseInsensitive) ||
            it->contains(QStringLiteral("freed"), Qt::CaseInsensitive))
            return *it;
    // With no such line, mid keeps the last two lines, or all of them when there are fewer: "a",
    // "b", "c" become "b · c", and no lines give an empty string.
    return lines.mid(std::max<qsizetype>(0, lines.size() - 2)).join(kSeparator);
}

QString DevCleanupService::dockerDetail(const std::string& probeOutput)
{
    const QStringList lines = contentLines(QString::fromStdString(probeOutput));
    // Empty probe output still comes from a successful command, so it reads as running. Otherwise
    // the lines, one per type with its reclaimable figure under the probe's format, are joined.
    return lines.isEmpty() ? kDockerRunning : kDockerReclaimablePrefix + lines.join(kSeparator);
}

DevCleanupService::CacheFolders DevCleanupService::sortCacheFolders(const std::vector<std::string>& folders)
{
    CacheFolders sorted;
    // A folder that is neither a real folder nor a link, such as a missing one, is dropped, so it
    // counts as neither real nor linked.
    for (const std::string& folder : folders) {
        const CacheFolder::State state = CacheFolder::stateOf(folder);
        // A linked cache folder would have us measure and empty wherever it points.
        if (state == CacheFolder::State::link) sorted.linked = true;
        else if (state == CacheFolder::State::folder) sorted.real.push_back(folder);
    }
    return sorted;
}

QString DevCleanupService::clearCacheDirectory(const std::vector<std::string>& folders)
{
    const CacheFolders sorted = sortCacheFolders(folders);
    // Emptying fails outright only when no real folder remains and some folder is a link. A mix of
    // real and linked folders goes ahead and reports the skipped link.
    if (sorted.allLinked()) throw CacheError(CacheFolder::kLinkedText);
    const uint64_t size = sizeOfAll(sorted.real);
    // Measured before emptying so the message can say what went; a total of zero skips emptying
    // altogether.
    if (size == 0) return kCacheAlreadyEmpty;
    for (const std::string& folder : sorted.real)
        if (const QString error = CacheFolder::empty(folder, false); !error.isEmpty()) throw CacheError(error);
    return (sorted.linked ? kRemovedLinkSkippedFormat : kRemovedFormat).arg(ByteFormatter::format(size));
}

void DevCleanupService::measureCache(Kind kind, std::function<void(uint64_t, bool)> then)
{
    // The size source and the folder list are captured by value, and the list is worked out here
    // on the calling thread, so the worker never touches the service. The pair it returns is
    // unpacked for `then`.
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [size = sources_.cacheSize, folders = cacheFolders(kind)] {
            const CacheFolders sorted = sortCacheFolders(folders);
            return std::pair<uint64_t, bool>(size(sorted.real), sorted.allLinked());
        },
        [then = std::move(then)](std::pair<uint64_t, bool> measured) { then(measured.first, measured.second); });
}

uint64_t DevCleanupService::quickReclaimableEstimate()
{
    // Calls sizeOfAll directly rather than sources_.cacheSize, which keeps this static; it runs no
    // program.
    return sizeOfAll(cacheFolders(Kind::homebrew)) + sizeOfAll(cacheFolders(Kind::npm));
}

void DevCleanupService::runBounded(const std::string& executable, const std::vector<std::string>& arguments,
                                   double seconds, std::function<void(const ShellRunner::Result&)> done)
{
    // The stopper and the flag are shared, so the timer, the quit connection and the finishing
    // callback all see the same ones, whichever fires first.
    auto stopper = std::make_shared<ShellRunner::Stopper>();
    auto timedOut = std::make_shared<std::atomic<bool>>(false);
    const ScheduledToken deadline = Clock::shared().schedule(seconds, this, [stopper, timedOut] {
        timedOut->store(true);
        stopper->stop();
    });
    // The process ends: the tool is stopped as a timeout would stop it.
    const QMetaObject::Connection quitting =
        connect(&AppLifetime::notifier(), &AppLifetime::stopping, this, [stopper] { stopper->stop(); });
    // A quit already under way stops the run before it starts, because the connection above only
    // catches a later stopping signal.
    if (AppLifetime::stopRequested()) stopper->stop();
    ShellRunner::runAsync(executable, arguments, this,
                          [executable, deadline, timedOut, quitting, done = std::move(done)](const ShellRunner::Result& result) {
                              // Cancelling the deadline and dropping the quit connection first
                              // keeps either of them from acting on a finished run.
                              deadline.cancel();
                              QObject::disconnect(quitting);
                              // Only a failed run with the flag set is reported as a timeout. A
                              // run stopped by quitting keeps its own result, and so does a run
                              // that succeeded as the deadline fired.
                              if (!result.ok() && timedOut->load())
                                  done(ShellRunner::Result::failure(
                                      std::make_shared<ShellRunner::CommandError>(executable, kTimedOut.toStdString())));
                              else
                                  done(result);
                          },
                          stopper);
}

// --- Detection -----------------------------------------------------------------------------

void DevCleanupService::detect(std::function<void()> done)
{
    // A counter rather than a flag, so overlapping passes, such as a rescan while prune's own
    // detection runs, keep isDetecting true until the last one ends.
    ++detecting_;
    emit changed();
    auto pass = std::make_shared<Pass>();
    pass->done = std::move(done);
    detectStep(pass, 0);
}

void DevCleanupService::detectStep(const std::shared_ptr<Pass>& pass, size_t index)
{
    // Past the last tool the pass ends: the counter drops, listeners hear of it, and then the
    // caller's done runs.
    if (index >= tools_.size()) {
        --detecting_;
        emit changed();
        if (pass->done) pass->done();
        return;
    }
    const Kind kind = tools_[index].kind;
    // Each branch calls next exactly once, either at once when the tool is absent or from its own
    // callback, and this is what keeps the steps in sequence.
    auto next = [this, pass, index] { detectStep(pass, index + 1); };
    switch (kind) {
    case Kind::docker: {
        const auto program = firstExisting(sources_.programCandidates(kind));
        if (!program) return next();
        // Docker is marked installed before the probe runs, so its card appears during the probe;
        // a failed probe leaves it installed with the not-running text.
        mutableTool(kind).isInstalled = true;
        emit changed();
        runBounded(*program, {"system", "df", "--format", "{{.Type}}: {{.Reclaimable}}"}, kProbeTimeout,
                   [this, kind, next](const ShellRunner::Result& result) {
                       mutableTool(kind).detail = result.ok() ? dockerDetail(result.output()) : kDockerNotRunning;
                       emit changed();
                       next();
                   });
        return;
    }
    case Kind::homebrew:
    case Kind::npm:
        // The cache is measured before the program is looked up, so a cache left behind after its
        // program is gone still lists the tool.
        measureCache(kind, [this, kind, next](uint64_t size, bool allLinked) {
            const bool hasProgram = firstExisting(sources_.programCandidates(kind)).has_value();
            Tool& t = mutableTool(kind);
            // A tool found once stays listed, so its detail follows what is left.
            if (hasProgram || size > 0 || t.isInstalled) {
                t.isInstalled = true;
                t.detail = allLinked ? kNotMeasuredLinked : cacheDetail(size, hasProgram);
                emit changed();
            }
            next();
        });
        return;
    case Kind::simulators: {
        const std::string home = Paths::homeDirectory();
        // Needs both the program and the simulator folder under home; only the devices folder
        // below it is measured, off the main thread.
        if (!firstExisting(sources_.programCandidates(kind)) || !Paths::exists(home + kSimulatorFolder)) return next();
        mutableTool(kind).isInstalled = true;
        emit changed();
        MainThread::offMain(*QThreadPool::globalInstance(), this,
                            [devices = home + kSimulatorDevices] { return DiskHealthService::calculateFolderSize(devices); },
                            [this, kind, next](uint64_t size) {
                                mutableTool(kind).detail = kSimulatorsPrefix + ByteFormatter::format(size);
                                emit changed();
                                next();
                            });
        return;
    }
    }
}

// --- Cleaning ------------------------------------------------------------------------------

void DevCleanupService::prune(Kind kind, std::function<void()> done)
{
    Tool& t = mutableTool(kind);
    // A tool already being cleaned ends the call at once and still runs done, so a caller that
    // waits on done never stalls.
    if (t.isRunning) {
        if (done) done();
        return;
    }
    t.isRunning = true;
    // The previous result is cleared before the run starts, so the card shows no stale output
    // while it runs.
    t.lastOutput.reset();
    t.lastFailed = false;
    emit changed();

    // The simulators' program is not looked up: the clean always starts it.
    const auto program = kind == Kind::simulators ? std::optional<std::string>(kXcrun)
                                                  : firstExisting(sources_.programCandidates(kind));
    // Only docker has no fallback. Homebrew and npm without a program fall through to emptying
    // their cache folders directly.
    if (!program && kind == Kind::docker) {
        t.isRunning = false;
        emit changed();
        if (done) done();
        return;
    }
    // `work` is captured only so that it is kept along with the callback. `removed` defaults to 0
    // for runs that do not measure.
    auto finished = [this, kind, done = std::move(done), work = AppLifetime::hold(kCleanWorkName)](
                        const ShellRunner::Result& result, uint64_t removed = 0) mutable {
        finishClean(kind, result, std::move(done), removed);
    };
    if (program && kind == Kind::npm) {
        // npm says nothing of what it removed: its cache is measured before and after the run.
        return measureCache(kind, [this, kind, program = *program, finished](uint64_t before, bool) mutable {
            runBounded(program, cleanArguments(kind), kCleanTimeout,
                       [this, kind, before, finished](const ShellRunner::Result& result) mutable {
                           // A failed run reports no removed bytes and skips the second
                           // measurement.
                           if (!result.ok()) return finished(result);
                           measureCache(kind, [result, before, finished](uint64_t after, bool) mutable {
                               // Clamped at zero: a cache that grew during the run, say from 50 to
                               // 60, reports 0, and finishClean falls back to the tool's own text.
                               finished(result, before > after ? before - after : 0);
                           });
                       });
        });
    }
    // Runs the command for Homebrew with its program, for docker and for the simulators; npm with
    // a program has already returned above.
    if (program) return runBounded(*program, cleanArguments(kind), kCleanTimeout, std::move(finished));
    // With no program (Homebrew or npm), the folders are emptied off the main thread. A CacheError
    // becomes a failed result, so finishClean handles both paths alike.
    MainThread::offMain(
        *QThreadPool::globalInstance(), this,
        [folders = cacheFolders(kind)] {
            try {
                return ShellRunner::Result::success(clearCacheDirectory(folders).toStdString());
            } catch (const CacheError& e) {
                return ShellRunner::Result::failure(std::make_shared<CacheError>(e));
            }
        },
        [finished = std::move(finished)](ShellRunner::Result result) mutable { finished(result); });
}

void DevCleanupService::finishClean(Kind kind, const ShellRunner::Result& result, std::function<void()> done,
                                    uint64_t removed)
{
    Tool& t = mutableTool(kind);
    if (result.ok()) {
        const QString text = QString::fromStdString(result.output()).trimmed();
        // A measured removal takes precedence over the tool's text; otherwise empty output reads
        // as nothing removed, and other output is cut to one line by summarize.
        if (removed > 0) t.lastOutput = kRemovedFormat.arg(ByteFormatter::format(removed));
        else t.lastOutput = text.isEmpty() ? kNothingToRemove : summarize(text);
        // Posted after every successful clean, even one that removed nothing.
        NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    } else {
        const auto* commandError = result.commandError();
        t.lastFailed = true;
        // A command error shows the command's own output; any other error, such as a CacheError,
        // shows its description.
        t.lastOutput = commandError ? QString::fromStdString(commandError->output) : result.error()->description();
    }
    emit changed();
    // isRunning is cleared only after the follow-up detection, so the card stays busy until its
    // detail is fresh.
    auto end = [this, kind, done = std::move(done)] {
        mutableTool(kind).isRunning = false;
        emit changed();
        if (done) done();
    };
    // A quitting app shows no list again: no new detection.
    if (AppLifetime::isQuitting()) end();
    else detect(std::move(end));
}

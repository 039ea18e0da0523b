/*
 * Finds what starts on its own and changes it. A scan runs off the main thread and lists launchd
 * job files from the user's LaunchAgents folder and the system agent and daemon folders, plus
 * units from the user, global and system systemd managers. A scan's result is adopted only if no
 * newer scan has begun, and the cached login apps are loaded while none are held. Enable, disable,
 * remove and disable-all-orphaned run their commands on a small worker pool. System-wide changes
 * go through an administrator runner, after which the service rescans and then reports the
 * failure. Login apps are read and switched through a script runner and kept in a JSON cache,
 * while working_, lastError_ and changed() tell the screen what is under way.
 */
#include "startup/StartupItemsService.h"

#include "foundation/AtomicFile.h"
#include "foundation/Clock.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "foundation/ShellRunner.h"
#include "platform/AdminRunner.h"
#include "platform/AppleScriptStandIn.h"
#include "platform/DesktopFileRevealer.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"
#include "platform/LoginItemScripts.h"
#include "platform/PropertyList.h"
#include "platform/SystemTools.h"
#include "quarantine/QuarantineService.h"

#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Suffixes are matched at the end of file names. A disabled job keeps .plist and gains .disabled.
constexpr std::string_view kPlistSuffix = ".plist";
constexpr std::string_view kDisabledPlistSuffix = ".plist.disabled";
constexpr std::string_view kDisabledSuffix = ".disabled";

// Switches system launchd jobs and shared or system units with one administrator prompt. Every
// outside value arrives as an argument: $1 the launchctl program (empty: none on this system), $2
// systemctl, $3 the sentence for a name that is taken, then steps: "disable-job|enable-job FROM TO",
// "disable-global UNIT", "disable-system UNIT". No move replaces anything; any failed step fails
// the whole run after the others were tried.
constexpr const char* kAdminScript = R"SH(PATH=/usr/sbin:/usr/bin:/sbin:/bin
launchctl=$1 systemctl=$2 exists=$3
shift 3
status=0
taken() {
    printf "$exists\n" "$1" >&2
    status=1
}
while [ "$#" -gt 0 ]; do
    step=$1
    shift
    case $step in
    disable-job|enable-job)
        from=$1 to=$2
        shift 2
        if [ -e "$to" ] || [ -L "$to" ]; then
            taken "$to"
            continue
        fi
        if [ "$step" = disable-job ] && [ -n "$launchctl" ]; then
            "$launchctl" bootout system "$from" >/dev/null 2>&1
        fi
        if ! mv -n -T -- "$from" "$to"; then
            status=1
            continue
        fi
        # mv -n skips a name that appeared meanwhile without failing.
        if [ -e "$from" ] || [ -L "$from" ]; then
            taken "$to"
            continue
        fi
        if [ "$step" = enable-job ] && [ -n "$launchctl" ]; then
            "$launchctl" bootstrap system "$to" >/dev/null 2>&1
        fi
        ;;
    disable-global)
        "$systemctl" --global disable -- "$1" || status=1
        shift
        ;;
    disable-system)
        "$systemctl" disable --now -- "$1" || status=1
        shift
        ;;
    *)
        echo "unknown step: $step" >&2
        exit 2
        ;;
    esac
done
exit $status
)SH";

// Never destroyed (AppLifetime.h).
QThreadPool& workPool()
{
    // Built on first use and kept for the program's life. At most four scans or changes run at
    // once.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(4);
        return p;
    }();
    return *pool;
}

bool endsWith(std::string_view s, std::string_view suffix)
{
    // A string shorter than the suffix never matches, and an empty suffix matches every string.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

void eraseAll(std::string& s, std::string_view what)
{
    // Removes every occurrence, not only a trailing one, and searches again at the same spot
    // because erasing shifts later text left. For example, 'a.plist.plist' with '.plist' becomes
    // 'a'.
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

// Job files and the cache are small; anything larger is not one of them.
constexpr size_t kJobFileLimit = 1024 * 1024;
constexpr size_t kCacheFileLimit = 4 * 1024 * 1024;
// The cache, its list, an item: nothing in it nests deeper.
constexpr int kCacheNesting = 3;

std::vector<std::string> sortedNames(const std::string& folder)
{
    // A missing or unreadable folder gives an empty list, so that domain adds no jobs and reports
    // no error.
    std::vector<std::string> names = FileReading::listNames(folder).value_or(std::vector<std::string>());
    // Byte order of UTF-8 is code-point order.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QByteArray> readBytes(const std::string& path)
{
    // A file over 1 MiB or one that cannot be read gives nullopt, leaving the job with no parsed
    // dictionary.
    const std::optional<std::string> bytes = FileReading::readSmallFile(path, kJobFileLimit);
    if (!bytes) return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

StartupItem launchdJob(const std::string& folder, const std::string& name, StartupItem::Domain domain)
{
    StartupItem item;
    item.id = QUuid::createUuid();
    item.plistPath = Paths::join(folder, name);
    item.domain = domain;
    item.isEnabled = !endsWith(name, kDisabledPlistSuffix);
    // This may be empty. renameJob and quarantineJob then refuse to touch the file.
    item.file = WalkedItem::below(folder, item.plistPath);

    // A file that is missing, too large, unparsable or not a dictionary leaves dict empty. The job
    // is still listed, labelled by its file name and with no program.
    std::optional<QVariantMap> dict;
    if (const auto bytes = readBytes(item.plistPath))
        if (const auto parsed = PropertyList::parse(*bytes); parsed && parsed->typeId() == QMetaType::QVariantMap)
            dict = parsed->toMap();
    // Gives a key only when it holds text. A number or an array under Label or Program counts as
    // absent.
    auto text = [&](const char* key) -> std::optional<QString> {
        if (!dict) return std::nullopt;
        const auto it = dict->constFind(QString::fromUtf8(key));
        if (it == dict->constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
        return it->toString();
    };
    if (const auto label = text("Label")) {
        item.label = *label;
    } else {
        // The longer suffix is removed first, so 'com.x.agent.plist.disabled' becomes
        // 'com.x.agent'. The other order would leave '.disabled' behind.
        std::string stripped = name;
        eraseAll(stripped, kDisabledPlistSuffix);
        eraseAll(stripped, kPlistSuffix);
        item.label = Paths::display(stripped);
    }
    // Program wins over ProgramArguments. The first argument is used only when the list is not
    // empty and every element is text.
    if (const auto program = text("Program")) {
        item.programPath = Paths::fromDisplay(*program);
    } else if (dict) {
        const auto it = dict->constFind(QStringLiteral("ProgramArguments"));
        if (it != dict->constEnd() && it->typeId() == QMetaType::QVariantList) {
            const QVariantList list = it->toList();
            const bool allText = std::all_of(list.begin(), list.end(),
                                             [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
            if (allText && !list.isEmpty()) item.programPath = Paths::fromDisplay(list.front().toString());
        }
    }
    // Only a job with a program path can be orphaned.
    item.isOrphaned = item.programPath && StartupItemsService::isMissingProgram(*item.programPath);
    return item;
}

StartupItem unitJob(const SystemdUnits::Listed& listed, const std::string& file, const std::vector<std::string>& folders,
                    StartupItem::Domain domain, StartupItem::Unit::Scope scope)
{
    StartupItem item;
    item.id = QUuid::createUuid();
    item.label = Paths::display(listed.name);
    item.plistPath = file;
    item.domain = domain;
    // A unit's enabled state comes from the manager's listing, not from its file name.
    item.isEnabled = listed.enabled;
    item.file = WalkedItem::below(Paths::parentPath(file), file);
    item.unit = StartupItem::Unit{listed.name, scope};
    // The main unit file goes first and its drop-ins follow, and SystemdUnits::program reads the
    // program from them together.
    std::vector<std::string> files{file};
    for (std::string& dropIn : SystemdUnits::dropIns(folders, listed.name)) files.push_back(std::move(dropIn));
    item.programPath = SystemdUnits::program(files);
    // A specifier ("%h/bin/tool") is expanded by systemd; such a word names no path of its own.
    item.isOrphaned = item.programPath && item.programPath->find('%') == std::string::npos &&
                      StartupItemsService::isMissingProgram(*item.programPath);
    return item;
}

bool inFolder(const std::string& path, const std::vector<std::string>& folders)
{
    const std::string parent = Paths::parentPath(path);
    // Only the direct parent is compared, and it must match exactly. A file in a subfolder of a
    // listed folder does not count.
    return std::find(folders.begin(), folders.end(), parent) != folders.end();
}

std::vector<StartupItem> units(const StartupItemsService::Roots& roots, SystemdUnits::Scope scope,
                               std::set<std::string>* userNames)
{
    using Scope = SystemdUnits::Scope;
    const std::vector<std::string>& folders = roots.unitPaths.of(scope);
    std::vector<SystemdUnits::Listed> listed = SystemdUnits::list(scope);
    // Sorted by name so that each manager's units come out in the same order on every scan.
    std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::vector<StartupItem> result;
    for (const SystemdUnits::Listed& unit : listed) {
        const std::optional<std::string> file = SystemdUnits::unitFile(folders, unit.name);
        // A listed unit with no file in this scope's search folders is skipped.
        if (!file) continue;
        // Shared and system units are kept only when addedUnitFolders holds that name and file for
        // the scope.
        if (scope != Scope::user && !roots.addedUnitFolders.holds(scope, unit.name, *file)) continue;
        if (scope == Scope::user) {
            // The user manager also sees the shared units; those are listed once, as system-wide.
            if (!inFolder(*file, roots.userUnitFolders)) continue;
            // Recorded so that the global pass, which scanAllDomains runs after this one, can skip
            // the same names.
            userNames->insert(unit.name);
            result.push_back(unitJob(unit, *file, folders, StartupItem::Domain::userAgent, StartupItem::Unit::Scope::user));
        } else if (scope == Scope::global) {
            // A global unit that has the same name as a user-owned one is left out, because the
            // user's copy was already listed.
            if (userNames->count(unit.name)) continue;
            result.push_back(
                unitJob(unit, *file, folders, StartupItem::Domain::systemAgent, StartupItem::Unit::Scope::global));
        } else {
            result.push_back(
                unitJob(unit, *file, folders, StartupItem::Domain::systemDaemon, StartupItem::Unit::Scope::system));
        }
    }
    return result;
}

// The launchctl domain of this user's session, for example 'gui/501' for uid 501.
std::string userDomainTarget() { return "gui/" + std::to_string(::getuid()); }

// The text a failed command leaves for the user: its output, or the error's description.
QString messageOf(const std::exception& error)
{
    // A failed command shows what it printed, another runner error shows its description, and
    // anything else shows what().
    if (const auto* command = dynamic_cast<const ShellRunner::CommandError*>(&error))
        return QString::fromStdString(command->output);
    if (const auto* runner = dynamic_cast<const ShellRunner::Error*>(&error)) return runner->description();
    return QString::fromUtf8(error.what());
}

QString mappedAdminMessage(const QString& message)
{
    // A cancelled administrator prompt becomes the fixed cancel sentence. Every other message
    // passes through unchanged.
    return AdminRunner::isCancellation(message.toStdString()) ? StartupItemsService::kCancelledSentence : message;
}

void ignoreFailure(const std::function<void()>& step)
{
    try {
        // Swallows only std::exceptions. The real outcome of such a step is seen in the rescan
        // that follows.
        step();
    } catch (const std::exception&) {
    }
}

// Renames a user's job file within its folder to the last component of `to`, without replacing
// anything and only while it is the file the listing found; the failure sentence, or nothing.
std::optional<QString> renameJob(const StartupItem& item, const std::string& to)
{
    // A file that could not be captured at listing time is reported as "no such file" and left
    // alone.
    if (!item.file) return FileOperations::errnoText(ENOENT);  // it could not be looked at when listed
    const FileOperations::MoveResult r = FileOperations::shared().renameWalked(*item.file, Paths::lastComponent(to));
    switch (r.status) {
    case FileOperations::MoveStatus::moved: return std::nullopt;
    case FileOperations::MoveStatus::exists:
        // A name that is already taken gets its own sentence naming the target path. Every other
        // failure passes on the operation's own error text.
        return StartupItemsService::kRenameExistsFormat.arg(Paths::display(to));
    default: return r.error;
    }
}

// Disabling appends '.disabled', so a.plist becomes a.plist.disabled. Enabling strips it again,
// and a path without it is returned as it is.
std::string disabledPath(const StartupItem& item) { return item.plistPath + std::string(kDisabledSuffix); }
std::string enabledPath(const StartupItem& item)
{
    return endsWith(item.plistPath, kDisabledSuffix) ? item.plistPath.substr(0, item.plistPath.size() - kDisabledSuffix.size())
                                                     : item.plistPath;
}

// The administrator run of the constant script with `steps`, through the runner the job took when
// it was queued.
std::optional<QString> runAdminSteps(AdminRunner& admin, const std::vector<std::string>& steps)
{
    // The arguments after the script are these: 'sh' fills $0, then come the resolved launchctl
    // and systemctl, then the taken-name sentence with '%s' in its placeholder for the script's
    // printf, and last the steps themselves.
    std::vector<std::string> arguments{"-c", kAdminScript, "sh", SystemTools::resolve(StartupItemsService::kLaunchctl),
                                       SystemTools::resolve(SystemdUnits::systemctl),
                                       StartupItemsService::kRenameExistsFormat.arg(QStringLiteral("%s")).toStdString()};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    try {
        // Any throw, a cancelled prompt included, becomes the returned failure sentence. Success
        // returns nothing.
        admin.run(SystemTools::resolve(SystemTools::shell), arguments);
        return std::nullopt;
    } catch (const std::exception& e) {
        return mappedAdminMessage(messageOf(e));
    }
}

std::optional<QString> runAdminSystemctl(AdminRunner& admin, const std::vector<std::string>& arguments)
{
    try {
        admin.run(SystemTools::resolve(SystemdUnits::systemctl), arguments);
        return std::nullopt;
    } catch (const std::exception& e) {
        return mappedAdminMessage(messageOf(e));
    }
}

// Whether a job's program is still missing now.
bool stillOrphaned(const StartupItem& item)
{
    if (!item.programPath) return false;
    // A unit's path that holds a specifier is never treated as missing, just as unitJob judged it.
    if (item.unit && item.programPath->find('%') != std::string::npos) return false;
    return StartupItemsService::isMissingProgram(*item.programPath);
}

}  // namespace

// --- construction -------------------------------------------------------------------------------

StartupItemsService::Roots StartupItemsService::defaultRoots()
{
    Roots roots;
    roots.home = Paths::homeDirectory();
    roots.unitPaths = SystemdUnits::defaultSearchPaths();
    roots.userUnitFolders = SystemdUnits::userOwnedFolders();
    roots.addedUnitFolders = SystemdUnits::defaultAddedUnitFolders();
    return roots;
}

StartupItemsService::Sources StartupItemsService::defaultSources()
{
    Sources s;
    // Every outside effect goes through these functions, so the constructor can be handed others.
    s.runAppleScript = [](const std::string& script) { return AppleScriptStandIn().run(script); };
    s.openFolder = [](const std::string& folder) { DesktopFileRevealer::openWithDesktop(FileRevealer::fileUrl(folder)); };
    s.loginItemsFolder = [] { return AppleScriptStandIn::userAutostartFolder(); };
    s.quarantine = []() -> QuarantineService& { return QuarantineService::shared(); };
    return s;
}

StartupItemsService& StartupItemsService::shared()
{
    return SharedHolder<StartupItemsService>::get([] { return new StartupItemsService; });
}

StartupItemsService::StartupItemsService(Roots roots, Sources sources)
    : roots_(std::move(roots)), sources_(std::move(sources))
{
}

StartupItemsService::~StartupItemsService() = default;

template <class Work, class Apply>
void StartupItemsService::offMain(Work work, Apply apply)
{
    MainThread::offMain(workPool(), this, std::move(work), std::move(apply));
}

int StartupItemsService::totalCount() const { return static_cast<int>(items_.size() + backgroundItems_.size()); }

int StartupItemsService::orphanedCount() const
{
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const auto& i) { return i.isOrphaned; }) +
                            std::count_if(backgroundItems_.begin(), backgroundItems_.end(),
                                          [](const auto& i) { return i.isOrphaned; }));
}

void StartupItemsService::setLastError(std::optional<QString> error)
{
    lastError_ = std::move(error);
    emit changed();
}

void StartupItemsService::beginWork()
{
    // working_ counts overlapping changes, so the screen stays busy until the last one ends.
    // Starting new work also clears the previous error.
    ++working_;
    lastError_.reset();
    emit changed();
}

void StartupItemsService::endWork(const std::function<void()>& done)
{
    // changed() is emitted before done runs, so done sees the settled count.
    --working_;
    emit changed();
    if (done) done();
}

// --- scan ---------------------------------------------------------------------------------------

bool StartupItemsService::isMissingProgram(const std::string& path)
{
    // Only absolute paths are judged. A bare name such as 'python3' or an empty path is never
    // called missing, and other stat errors, such as a denied permission, count as present.
    if (path.empty() || path.front() != '/') return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return false;
    return errno == ENOENT || errno == ENOTDIR;
}

std::vector<StartupItem> StartupItemsService::scanAllDomains(const Roots& roots)
{
    using Domain = StartupItem::Domain;
    // Takes enabled and disabled job files in sorted name order. Other files in the folder are
    // ignored.
    auto jobs = [](const std::string& folder, Domain domain, std::vector<StartupItem>& into) {
        for (const std::string& name : sortedNames(folder))
            if (endsWith(name, kPlistSuffix) || endsWith(name, kDisabledPlistSuffix))
                into.push_back(launchdJob(folder, name, domain));
    };
    auto append = [](std::vector<StartupItem>& into, std::vector<StartupItem> more) {
        std::move(more.begin(), more.end(), std::back_inserter(into));
    };
    std::vector<StartupItem> result;
    std::set<std::string> userUnits;
    // This order is also the display order. The user pass must come before the global one so that
    // userUnits can drop duplicates.
    jobs(Paths::join(roots.home, "Library/LaunchAgents"), Domain::userAgent, result);
    append(result, units(roots, SystemdUnits::Scope::user, &userUnits));
    jobs(roots.systemAgents, Domain::systemAgent, result);
    append(result, units(roots, SystemdUnits::Scope::global, &userUnits));
    jobs(roots.systemDaemons, Domain::systemDaemon, result);
    append(result, units(roots, SystemdUnits::Scope::system, &userUnits));
    return result;
}

void StartupItemsService::scan(QObject* context, std::function<void()> done)
{
    // Each scan takes a new generation, and waiters pile up in scanWaiters_. A stale result
    // returns before calling them, and the newest scan's result then calls every waiter, including
    // those of the older callers.
    const uint64_t generation = ++scanGeneration_;
    scanning_ = true;
    lastError_.reset();
    emit changed();
    scanWaiters_.emplace_back(context, std::move(done));
    struct Result {
        std::vector<StartupItem> items;
        std::optional<std::string> cache;
    };
    offMain(
        [roots = roots_] {
            AtomicFile::removeLeftovers(cachePath());  // a save a kill cut short
            return Result{scanAllDomains(roots), FileReading::readSmallFile(cachePath(), kCacheFileLimit)};
        },
        [this, generation](Result r) {
            if (generation != scanGeneration_) return;
            items_ = std::move(r.items);
            // The cache is used only while no login apps are held, so a list that was already
            // refreshed is never replaced by the older file.
            if (backgroundItems_.empty() && r.cache) {
                if (std::optional<Cache> cache = decodeCache(*r.cache)) {
                    backgroundItems_ = std::move(cache->items);
                    btmRefreshDate_ = cache->date;
                }
            }
            scanning_ = false;
            emit changed();
            // The waiters are swapped out before being called, so a waiter that starts another
            // scan adds itself to a fresh list.
            const std::vector<ContextCallback> waiters = std::exchange(scanWaiters_, {});
            for (const ContextCallback& waiter : waiters) waiter();
        });
}

// --- job changes --------------------------------------------------------------------------------

StartupItemsService::Change StartupItemsService::changeFor(const StartupItem& item, bool enabling) const
{
    using Scope = StartupItem::Unit::Scope;
    // User units run systemctl directly with no prompt. Global and system units use an
    // administrator runner that is taken here and used later on the pool.
    if (item.unit) {
        const std::string verb = enabling ? "enable" : "disable";
        const std::string name = item.unit->name;
        switch (item.unit->scope) {
        case Scope::user:
            return [verb, name]() -> std::optional<QString> {
                try {
                    ShellRunner::run(SystemdUnits::systemctl, {"--user", verb, "--now", "--", name});
                    return std::nullopt;
                } catch (const std::exception& e) {
                    return messageOf(e);
                }
            };
        case Scope::global:
            // The global form changes only the enablement, without --now, so nothing is started or
            // stopped by it.
            return [verb, name, admin = AdminRunner::held()] {
                return runAdminSystemctl(*admin, {"--global", verb, "--", name});
            };
        case Scope::system:
            return [verb, name, admin = AdminRunner::held()] {
                return runAdminSystemctl(*admin, {verb, "--now", "--", name});
            };
        }
    }
    const std::string path = item.plistPath;
    // System launchd jobs are renamed by the admin script, which also unloads the job before
    // disabling it and loads it after enabling it.
    if (item.domain != StartupItem::Domain::userAgent) {
        const std::vector<std::string> steps = enabling ? std::vector<std::string>{"enable-job", path, enabledPath(item)}
                                                        : std::vector<std::string>{"disable-job", path, disabledPath(item)};
        return [steps, admin = AdminRunner::held()] { return runAdminSteps(*admin, steps); };
    }
    // Enabling renames first, then loads the job from its new name. A failed load is ignored
    // because the rename already took effect.
    if (enabling) {
        const std::string target = enabledPath(item);
        return [item, target]() -> std::optional<QString> {
            if (auto failure = renameJob(item, target)) return failure;
            ignoreFailure([&] { ShellRunner::run(kLaunchctl, {"bootstrap", userDomainTarget(), target}); });
            return std::nullopt;
        };
    }
    // Disabling unloads the job from its current path first, then renames it. The rename's outcome
    // is the result.
    const std::string target = disabledPath(item);
    return [item, path, target]() -> std::optional<QString> {
        ignoreFailure([&] { ShellRunner::run(kLaunchctl, {"bootout", userDomainTarget(), path}); });
        return renameJob(item, target);
    };
}

void StartupItemsService::mutate(Change change, std::function<void()> done)
{
    beginWork();
    // The change's failure, if any, is carried into a rescan and reported only when that rescan
    // ends.
    offMain(std::move(change), [this, done = std::move(done)](std::optional<QString> failure) {
        rescanThenReport(std::move(failure), std::move(done));
    });
}

void StartupItemsService::rescanThenReport(std::optional<QString> failure, std::function<void()> done)
{
    // A failed change may have been half made (a unit disabled on disk, then its stop refused), so
    // the list is read again either way; the scan clears lastError when it starts, so the failure
    // is set once it has ended.
    scan(this, [this, failure = std::move(failure), done = std::move(done)] {
        if (failure) setLastError(failure);
        endWork(done);
    });
}

void StartupItemsService::disable(const StartupItem& item, std::function<void()> done)
{
    // If the item is already in the wanted state, done is called at once and no work starts and no
    // changed() fires. The same holds in enable.
    if (!item.isEnabled) {
        if (done) done();
        return;
    }
    mutate(changeFor(item, false), std::move(done));
}

void StartupItemsService::enable(const StartupItem& item, std::function<void()> done)
{
    if (item.isEnabled) {
        if (done) done();
        return;
    }
    mutate(changeFor(item, true), std::move(done));
}

void StartupItemsService::remove(const StartupItem& item, std::function<void()> done)
{
    // Only the user's own jobs may be removed. Anything else completes at once, with no error set.
    if (item.domain != StartupItem::Domain::userAgent) {
        if (done) done();
        return;
    }
    beginWork();
    offMain(
        [item]() {
            // Only an enabled job is stopped first. Failures there are ignored, and the file is
            // quarantined regardless.
            if (item.isEnabled) {
                if (item.unit)
                    ignoreFailure([&] {
                        ShellRunner::run(SystemdUnits::systemctl, {"--user", "disable", "--now", "--", item.unit->name});
                    });
                else
                    ignoreFailure([&] { ShellRunner::run(kLaunchctl, {"bootout", userDomainTarget(), item.plistPath}); });
            }
            return true;
        },
        [this, item, done = std::move(done)](bool) { quarantineJob(item, std::move(done)); });
}

void StartupItemsService::quarantineJob(const StartupItem& item, std::function<void()> done)
{
    const std::string path = item.plistPath;
    // Only the file the listing found, reached below its folder; one changed since stays.
    QFuture<QuarantineService::QuarantineResult> moved =
        item.file ? sources_.quarantine().quarantineWalked({*item.file}, kQuarantineCategory)
                  : QtFuture::makeReadyFuture(QuarantineService::QuarantineResult{});
    // Success is judged by the job's own path appearing among the moved paths. The empty ready
    // result used when no file was captured never has it, so the failure sentence is set.
    MainThread::whenFinished(moved, this, [this, item, path, done = std::move(done)](const QuarantineService::QuarantineResult& result) {
        if (result.movedPaths.count(path)) {
            // On success the item is dropped from the list in place, without a rescan.
            std::erase_if(items_, [&](const StartupItem& i) { return i.id == item.id; });
        } else {
            // lastError_ is set directly, and the changed() just below announces it.
            lastError_ = kQuarantineFailedFormat.arg(Paths::display(Paths::lastComponent(path)));
        }
        emit changed();
        // A launchd job ends here. A unit also needs the user manager to reload, so that the
        // removed file is no longer known to it.
        if (!item.unit) {
            endWork(done);
            return;
        }
        offMain(
            [] {
                ignoreFailure([] { ShellRunner::run(SystemdUnits::systemctl, {"--user", "daemon-reload"}); });
                return true;
            },
            [this, done](bool) { endWork(done); });
    });
}

void StartupItemsService::disableAllOrphaned(std::function<void()> done)
{
    beginWork();
    std::vector<StartupItem> targets;
    // The targets are enabled orphans from the current list, copied now so the worker does not
    // read items_.
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(targets),
                 [](const StartupItem& i) { return i.isOrphaned && i.isEnabled; });
    // With nothing to do, the beginWork above is balanced at once and no rescan runs.
    if (targets.empty()) {
        endWork(done);
        return;
    }
    struct Outcome {
        bool ranAdmin = false;
        std::optional<QString> failure;
    };
    offMain(
        [targets, admin = AdminRunner::held()] {
            // The user's own jobs one by one, each only if its program is still missing; their
            // failures show in the rescan.
            for (const StartupItem& t : targets) {
                if (t.domain != StartupItem::Domain::userAgent || !stillOrphaned(t)) continue;
                if (t.unit) {
                    ignoreFailure([&] {
                        ShellRunner::run(SystemdUnits::systemctl, {"--user", "disable", "--now", "--", t.unit->name});
                    });
                } else {
                    ignoreFailure([&] { ShellRunner::run(kLaunchctl, {"bootout", userDomainTarget(), t.plistPath}); });
                    // The rename's failure sentence is dropped, and the rescan then shows the job
                    // as still enabled.
                    renameJob(t, disabledPath(t));
                }
            }
            std::vector<std::string> steps;
            for (const StartupItem& t : targets) {
                // System jobs and units are gathered into one script run, so there is a single
                // administrator prompt for all of them.
                if (t.domain == StartupItem::Domain::userAgent || !stillOrphaned(t)) continue;
                if (!t.unit) steps.insert(steps.end(), {"disable-job", t.plistPath, disabledPath(t)});
                else if (t.unit->scope == StartupItem::Unit::Scope::global) steps.insert(steps.end(), {"disable-global", t.unit->name});
                else steps.insert(steps.end(), {"disable-system", t.unit->name});
            }
            // With no system steps there is no prompt and no failure to report.
            if (steps.empty()) return Outcome{};
            return Outcome{true, runAdminSteps(*admin, steps)};
        },
        [this, done = std::move(done)](Outcome outcome) { rescanThenReport(std::move(outcome.failure), std::move(done)); });
}

// --- login apps ---------------------------------------------------------------------------------

namespace {
QString trimmedSpacesAndTabs(const QString& s)
{
    // Only spaces and tabs are trimmed, unlike QString::trimmed, which also strips other
    // whitespace such as carriage returns.
    qsizetype start = 0, end = s.size();
    while (start < end && (s[start] == u' ' || s[start] == u'\t')) ++start;
    while (end > start && (s[end - 1] == u' ' || s[end - 1] == u'\t')) --end;
    return s.mid(start, end - start);
}

std::optional<QString> bundleIdentifierAt(const std::string& path)
{
    // Only a folder can be a bundle. Its Contents/Info.plist must parse to a dictionary whose
    // CFBundleIdentifier is text.
    if (!Paths::isDirectory(path)) return std::nullopt;
    const auto bytes = readBytes(Paths::join(path, "Contents/Info.plist"));
    if (!bytes) return std::nullopt;
    const auto plist = PropertyList::parse(*bytes);
    if (!plist || plist->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariant id = plist->toMap().value(QStringLiteral("CFBundleIdentifier"));
    if (id.typeId() != QMetaType::QString) return std::nullopt;
    return id.toString();
}

// The message of a failed script, as the sentences are chosen from it.
QString scriptFailureSentence(const QString& message)
{
    if (message.contains(QStringLiteral("1743")) || message.contains(QStringLiteral("not allowed"), Qt::CaseInsensitive))
        return StartupItemsService::kAutomationSentence;
    return message;
}
}  // namespace

std::vector<BackgroundLoginItem> StartupItemsService::parseLoginItemLines(const QString& text)
{
    std::vector<BackgroundLoginItem> items;
    // Each non-empty line reads 'name||path'. A line with no '||' gives an empty path through
    // value(1).
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QStringLiteral("||"));
        // For example, ' Notes || /opt/notes.app ' gives the name 'Notes' and the path
        // '/opt/notes.app'.
        const QString name = trimmedSpacesAndTabs(pieces.value(0));
        const QString path = trimmedSpacesAndTabs(pieces.value(1));
        // Lines with no name are dropped. A line with a name but no path is kept, has no path and
        // is never orphaned.
        if (name.isEmpty()) continue;
        BackgroundLoginItem item;
        item.id = QUuid::createUuid();
        item.name = name;
        item.kind = BackgroundLoginItem::Kind::app;
        item.isEnabled = true;
        if (!path.isEmpty()) {
            const std::string bytes = Paths::fromDisplay(path);
            item.executablePath = bytes;
            // Read only when the path is a folder with an Info.plist, so a plain executable leaves
            // it empty.
            item.bundleIdentifier = bundleIdentifierAt(bytes);
            item.isOrphaned = isMissingProgram(bytes);
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<std::string> StartupItemsService::resolveAppPath(const BackgroundLoginItem& item)
{
    if (item.executablePath) {
        const std::string& p = *item.executablePath;
        // Tries the path if it names a bundle, then the bundle that encloses it, so
        // '/A/X.app/Contents/MacOS/x' falls back to '/A/X.app'. Last it tries the path itself.
        if (endsWith(p, ".app") && Paths::exists(p)) return p;
        if (const size_t at = p.find(".app/"); at != std::string::npos) {
            const std::string bundle = p.substr(0, at) + ".app";
            if (Paths::exists(bundle)) return bundle;
        }
        if (Paths::exists(p)) return p;
    }
    // No registry of applications by identifier here. A name that is a path of its own is no
    // application's name.
    const QString& name = item.name;
    if (name.contains(u'/') || name == u"." || name == u"..") return std::nullopt;
    // Last resort by name: 'Editor' checks /Applications/Editor.app.
    const std::string candidate = "/Applications/" + Paths::fromDisplay(name) + ".app";
    if (Paths::exists(candidate)) return candidate;
    return std::nullopt;
}

std::string StartupItemsService::cachePath()
{
    return Paths::join(Paths::join(LinuxPlaces::place(LinuxPlaces::Kind::dataHome), kCacheFolderName), kCacheFileName);
}

std::string StartupItemsService::encodeCache(const Cache& cache)
{
    // Ids are not written, and decoding mints new ones. Absent optional fields are left out rather
    // than written as null.
    nlohmann::json items = nlohmann::json::array();
    for (const BackgroundLoginItem& item : cache.items) {
        nlohmann::json o;
        o["name"] = item.name.toStdString();
        if (item.developer) o["developer"] = item.developer->toStdString();
        if (item.executablePath) o["executablePath"] = *item.executablePath;
        if (item.bundleIdentifier) o["bundleIdentifier"] = item.bundleIdentifier->toStdString();
        o["kind"] = BackgroundLoginItem::rawValue(item.kind).toStdString();
        o["isEnabled"] = item.isEnabled;
        o["isOrphaned"] = item.isOrphaned;
        items.push_back(std::move(o));
    }
    nlohmann::json root;
    root["date"] = cache.date.secondsSinceReferenceDate();
    root["items"] = std::move(items);
    // Compact output. Invalid UTF-8 in any text is replaced rather than made to throw.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<StartupItemsService::Cache> StartupItemsService::decodeCache(const std::string& bytes)
{
    // Decoded on the main thread when a scan delivers.
    if (!FileReading::jsonNestsAtMost(bytes, kCacheNesting)) return std::nullopt;
    // The nesting check above runs before parsing, so deeper input is refused without being built.
    // With exceptions off, bad input parses to a discarded value, which fails is_object.
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    const auto date = root.find("date");
    const auto items = root.find("items");
    if (date == root.end() || !date->is_number() || items == root.end() || !items->is_array()) return std::nullopt;
    Cache cache;
    // Read as seconds since the reference date, as encodeCache wrote it.
    cache.date = Date::fromSecondsSinceReferenceDate(date->get<double>());
    // Missing or null means absent. Any other value that is not text sets ok to false, which
    // rejects the whole cache.
    auto optionalText = [](const nlohmann::json& o, const char* key, bool& ok) -> std::optional<std::string> {
        const auto it = o.find(key);
        if (it == o.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) ok = false;
        else return it->get<std::string>();
        return std::nullopt;
    };
    for (const nlohmann::json& o : *items) {
        // One bad item rejects the whole file, not just that item.
        if (!o.is_object()) return std::nullopt;
        const auto name = o.find("name");
        const auto kind = o.find("kind");
        const auto enabled = o.find("isEnabled");
        const auto orphaned = o.find("isOrphaned");
        if (name == o.end() || !name->is_string() || kind == o.end() || !kind->is_string() || enabled == o.end() ||
            !enabled->is_boolean() || orphaned == o.end() || !orphaned->is_boolean())
            return std::nullopt;
        // The kind must be one of the two raw texts, and anything else rejects the cache.
        const auto parsedKind = BackgroundLoginItem::kindFromRawValue(QString::fromStdString(kind->get<std::string>()));
        if (!parsedKind) return std::nullopt;
        bool ok = true;
        BackgroundLoginItem item;
        item.id = QUuid::createUuid();
        item.name = QString::fromStdString(name->get<std::string>());
        if (auto d = optionalText(o, "developer", ok)) item.developer = QString::fromStdString(*d);
        item.executablePath = optionalText(o, "executablePath", ok);
        if (auto b = optionalText(o, "bundleIdentifier", ok)) item.bundleIdentifier = QString::fromStdString(*b);
        if (!ok) return std::nullopt;
        item.kind = *parsedKind;
        item.isEnabled = enabled->get<bool>();
        item.isOrphaned = orphaned->get<bool>();
        cache.items.push_back(std::move(item));
    }
    return cache;
}

void StartupItemsService::saveCache(const Cache& cache)
{
    const std::string path = cachePath();
    // The folder is made with mode 0700. If it cannot be made, the save is skipped without a word.
    if (!FileOperations::shared().makeFolder(Paths::parentPath(path), 0700).isEmpty()) return;
    // A file we cannot read back is kept aside, never overwritten.
    if (const auto old = FileReading::readSmallFile(path, kCacheFileLimit); old && !decodeCache(*old)) {
        // If the unreadable file cannot be set aside, nothing is written.
        if (AtomicFile::setAside(path).empty()) return;
    }
    // Written through AtomicFile with mode 0600.
    AtomicFile::write(path, QByteArray::fromStdString(encodeCache(cache)), 0600);
}

void StartupItemsService::saveCacheInBackground(std::function<void()> done)
{
    // Stamped with the last refresh date, or with now when the list was never refreshed.
    Cache cache{btmRefreshDate_.value_or(Clock::shared().now()), backgroundItems_};
    // endWork runs only after the file has been written, so done comes after the save.
    offMain(
        [cache] {
            saveCache(cache);
            return true;
        },
        [this, done = std::move(done)](bool) { endWork(done); });
}

void StartupItemsService::refreshLoginApps(std::function<void()> done)
{
    beginWork();
    struct Outcome {
        bool ok = false;
        std::vector<BackgroundLoginItem> items;
    };
    offMain(
        [run = sources_.runAppleScript] {
            try {
                // Any throw, whatever its cause, becomes the single read-failure sentence in the
                // apply step.
                return Outcome{true, parseLoginItemLines(QString::fromStdString(run(LoginItemScripts::listing())))};
            } catch (const std::exception&) {
                return Outcome{};
            }
        },
        [this, done = std::move(done)](Outcome outcome) {
            // On a failed read the held list and the cache are left as they were.
            if (!outcome.ok) {
                setLastError(kReadLoginAppsFailed);
                endWork(done);
                return;
            }
            // Merges the fresh listing with each remembered switched-off app whose name is absent
            // from it. Switching an app off deletes its entry, so it is kept only from memory.
            QSet<QString> names;
            for (const BackgroundLoginItem& item : outcome.items) names.insert(item.name);
            std::vector<BackgroundLoginItem> list = std::move(outcome.items);
            for (const BackgroundLoginItem& item : backgroundItems_)
                if (!item.isEnabled && !names.contains(item.name)) list.push_back(item);
            // The stable sort by lowercased name keeps equal names in merge order, with fresh
            // entries before remembered ones.
            std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                return a.name.toLower() < b.name.toLower();
            });
            backgroundItems_ = std::move(list);
            btmRefreshDate_ = Clock::shared().now();
            emit changed();
            saveCacheInBackground(done);
        });
}

void StartupItemsService::setLoginApp(const BackgroundLoginItem& item, bool enabled, std::function<void()> done)
{
    beginWork();
    struct Outcome {
        bool located = true;
        std::optional<QString> failure;
    };
    offMain(
        [item, enabled, run = sources_.runAppleScript] {
            std::string script;
            std::optional<std::string> path;
            if (enabled) {
                // Enabling looks for the app first. Disabling deletes by name, so no path is
                // needed.
                path = resolveAppPath(item);
                // A switched-off autostart entry outlives its program: it is brought back by name.
                script = path ? LoginItemScripts::makeItem(*path) : LoginItemScripts::makeNamedItem(item.name);
            } else {
                script = LoginItemScripts::deleteItem(item.name);
            }
            try {
                run(script);
                return Outcome{};
            } catch (const std::exception& e) {
                const QString message = messageOf(e);
                // When enabling by name fails with the runner's no-such-name message, the app is
                // reported as not located. Any other message goes through scriptFailureSentence.
                if (enabled && !path && message == AppleScriptStandIn::kNoSuchNameFormat.arg(item.name))
                    return Outcome{false, kLocateFailedFormat.arg(item.name)};
                return Outcome{true, scriptFailureSentence(message)};
            }
        },
        [this, item, enabled, done = std::move(done)](Outcome outcome) {
            // On failure the list and the cache are left unchanged.
            if (outcome.failure) {
                setLastError(outcome.failure);
                endWork(done);
                return;
            }
            // If a refresh replaced the list meanwhile, no entry matches and only the cache is
            // saved.
            const auto it = std::find_if(backgroundItems_.begin(), backgroundItems_.end(),
                                         [&](const BackgroundLoginItem& i) { return i.id == item.id; });
            if (it != backgroundItems_.end()) {
                // The entry becomes a copy of the passed item with a fresh id and the new state.
                BackgroundLoginItem changedItem = item;
                changedItem.id = QUuid::createUuid();
                changedItem.isEnabled = enabled;
                *it = std::move(changedItem);
                emit changed();
            }
            saveCacheInBackground(done);
        });
}

void StartupItemsService::openLoginItemsSettings()
{
    // A new home has no autostart folder yet, and the file manager shows nothing for a missing one.
    const std::string folder = sources_.loginItemsFolder();
    // Only folders made here get 0700; an existing one keeps its mode.
    for (size_t slash = folder.find('/', 1); !folder.empty() && folder.front() == '/'; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) break;
        if (slash == std::string::npos) break;
    }
    // The folder is opened even if it could not be made.
    sources_.openFolder(folder);
}

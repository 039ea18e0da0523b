/*
 * Matches the user's processes to installed applications read from desktop entries. An Index reads
 * every desktop file under the configured folders and keeps the first file of each desktop-file
 * ID. It can find an application by flatpak ID, by its program's absolute path (also the resolved
 * path) and by that program's file name. describe() reads one process, keeps it only when it
 * belongs to the configured user and is not this process, and prefers the browser table's
 * identifier to the matched application's ID. entries() builds a fresh Index on every call and
 * stores it for entry(); the shared instance sits behind g_mutex.
 */
#include "platform/RunningApps.h"

#include "foundation/Paths.h"
#include "foundation/SharedInstances.h"
#include "platform/DesktopEntry.h"
#include "platform/InstalledAppSource.h"
#include "platform/ProcessTable.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
std::unique_ptr<RunningApps> g_shared;

// The reset is registered only while g_shared is empty, so replacing an installed instance through
// setShared() adds no second callback; the callback takes g_mutex on its own when it runs.
void install(std::unique_ptr<RunningApps> apps)
{
    // Called with g_mutex held.
    if (!g_shared) SharedInstances::registerReset([] {
        std::lock_guard lock(g_mutex);
        g_shared.reset();
    });
    g_shared = std::move(apps);
}

constexpr std::string_view kDesktopSuffix = ".desktop";
constexpr std::string_view kDeletedSuffix = " (deleted)";

// Everything after the last slash, or the whole string when there is none: "/usr/bin/foo" gives
// "foo", and "foo" stays "foo".
std::string baseName(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A bare program name as the desktop would start it: the first match in PATH.
std::string inPath(const std::string& name)
{
    // An unset or empty PATH falls back to a fixed list. Relative entries are skipped, so only
    // absolute candidates come back, and the first entry holding an executable file of that name
    // wins; empty when none does.
    const char* env = std::getenv("PATH");
    const QString path = QString::fromUtf8(env && *env ? env : "/usr/local/bin:/usr/bin:/bin");
    for (const QString& dir : path.split(u':', Qt::SkipEmptyParts)) {
        if (!dir.startsWith(u'/')) continue;
        const std::string candidate = Paths::join(Paths::fromDisplay(dir), name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Desktop files below `folder`, with their desktop-file IDs (the path below the folder, "/" as "-").
void collectDesktopFiles(const std::string& folder, const std::string& prefix, int depth,
                         std::map<std::string, std::string>& byId)
{
    // An unreadable folder adds nothing. The folder is closed before its subfolders are walked, so
    // only one directory stream is open at a time however deep the walk goes.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> subfolders;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name(e->d_name);
        if (name == "." || name == "..") continue;
        const std::string path = Paths::join(folder, name);
        // A name that is just ".desktop" is skipped. emplace keeps the first path seen for an ID:
        // a file at kde/foo.desktop below the folder gets the ID "kde-foo.desktop".
        if (name.size() > kDesktopSuffix.size() && name.ends_with(kDesktopSuffix)) {
            byId.emplace(prefix + name, path);
        } else if (depth < 3) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) subfolders.push_back(name);
        }
    }
    ::closedir(dir);
    for (const std::string& sub : subfolders) collectDesktopFiles(Paths::join(folder, sub), prefix + sub + "-", depth + 1, byId);
}

}  // namespace

// --- the base ------------------------------------------------------------------------------------

std::optional<RunningApps::Entry> RunningApps::entry(pid_t pid) const
{
    // Asks for the whole list and moves the match out of that temporary vector, so one lookup
    // costs as much as entries().
    for (Entry& e : entries())
        if (e.pid == pid) return std::move(e);
    return std::nullopt;
}

std::optional<QString> RunningApps::browserIdentifier(std::string_view executableName)
{
    static const std::pair<std::string_view, const char*> table[] = {
        {"chrome", "com.google.chrome"},
        {"brave", "com.brave.browser"},
        {"msedge", "com.microsoft.edgemac"},
        {"firefox", "org.mozilla.firefox"},
        {"firefox-esr", "org.mozilla.firefox"},
    };
    for (const auto& [name, identifier] : table)
        if (name == executableName) return QString::fromUtf8(identifier);
    return std::nullopt;
}

RunningApps& RunningApps::shared()
{
    std::lock_guard lock(g_mutex);
    // The first call with nothing installed makes the /proc-backed instance with the default
    // config; the reference lives until setShared() or a reset replaces the instance.
    if (!g_shared) install(std::make_unique<ProcRunningApps>());
    return *g_shared;
}

void RunningApps::setShared(std::unique_ptr<RunningApps> apps)
{
    std::lock_guard lock(g_mutex);
    install(std::move(apps));
}

// --- /proc and the desktop entries ---------------------------------------------------------------

struct ProcRunningApps::Application {
    QString id;  // desktop-file ID without ".desktop"
    QString name;
    bool regular = false;
    std::string program;  // absolute, or empty
    std::string flatpak;
};

// The installed applications by what their processes show: the program's path (also as the file
// system resolves it), its file name, and the flatpak ID.
class ProcRunningApps::Index {
public:
    explicit Index(const std::vector<std::string>& folders)
    {
        // Within one folder the walk's first path of an ID is kept; across folders emplace keeps
        // the earlier folder's, so an ID in the first folder hides the same ID further on.
        std::map<std::string, std::string> byId;
        for (const std::string& folder : folders) {
            std::map<std::string, std::string> here;
            collectDesktopFiles(folder, "", 0, here);
            for (auto& [id, path] : here) byId.emplace(id, path);  // an earlier folder's ID wins
        }
        for (const auto& [id, path] : byId) {
            const std::optional<DesktopEntry> desktop = DesktopEntry::read(path);
            if (!desktop) continue;
            Application app;
            // The ID loses its ".desktop": "kde-foo.desktop" becomes "kde-foo"; every key is
            // longer than the suffix, so the cut stays in range.
            app.id = Paths::display(id.substr(0, id.size() - kDesktopSuffix.size()));
            app.name = desktop->name();
            app.regular = desktop->type() == QStringLiteral("Application") && !desktop->noDisplay() && !desktop->hidden();
            std::string program = desktop->program();
            // A bare program name is looked up in PATH; a relative name containing a slash is not
            // absolute and is dropped, so program ends up absolute or empty.
            if (!program.empty() && program.find('/') == std::string::npos) program = inPath(program);
            if (!program.empty() && program.front() == '/') app.program = program;
            app.flatpak = desktop->flatpak().toStdString();
            apps_.push_back(std::move(app));
        }
        // The lookups hold positions in apps_, so they are built once it is complete; emplace
        // keeps the first application, in ID order, for each path, name or flatpak ID.
        for (size_t i = 0; i < apps_.size(); ++i) {
            const Application& app = apps_[i];
            if (!app.flatpak.empty()) byFlatpak_.emplace(app.flatpak, i);
            if (app.program.empty()) continue;
            byPath_.emplace(app.program, i);
            // The resolved path is a second key, so a process whose executable shows a link's
            // target still matches an entry that names the link.
            const std::string real = Paths::resolved(app.program);
            if (!real.empty()) byPath_.emplace(real, i);
            byName_.emplace(baseName(app.program), i);
        }
    }

    // The application a process belongs to, if any.
    const Application* find(const ProcessTable::Process& p, const std::string& executable) const
    {
        // A flatpak's cgroup decides first, by the entry's flatpak key and then by an application
        // whose ID equals the flatpak ID; a flatpak found by neither falls through to the path
        // checks.
        if (const std::string flatpak = flatpakId(p.cgroup); !flatpak.empty()) {
            if (const auto it = byFlatpak_.find(flatpak); it != byFlatpak_.end()) return &apps_[it->second];
            for (const Application& app : apps_)
                if (app.id.toStdString() == flatpak) return &app;
        }
        // The program itself, or an interpreter running it (its first or second word).
        std::vector<std::string> paths{executable};
        // For "/usr/bin/interp /opt/tool/run", both words are absolute and are tried after the
        // executable; only the executable's file name is tried by name.
        for (size_t i = 0; i < p.arguments.size() && i < 2; ++i)
            if (!p.arguments[i].empty() && p.arguments[i].front() == '/') paths.push_back(p.arguments[i]);
        for (const std::string& path : paths)
            if (const auto it = byPath_.find(path); it != byPath_.end()) return &apps_[it->second];
        if (const auto it = byName_.find(baseName(executable)); it != byName_.end()) return &apps_[it->second];
        return nullptr;
    }

private:
    // "…/app-flatpak-org.example.App-1234.scope" names the flatpak an app runs in.
    static std::string flatpakId(const std::string& cgroup)
    {
        // The ID is what lies between the marker and ".scope", cut at its last dash:
        // "org.example.App-1234" gives "org.example.App"; no ".scope" or no dash gives an empty
        // ID.
        constexpr std::string_view marker = "app-flatpak-";
        const size_t at = cgroup.find(marker);
        if (at == std::string::npos) return {};
        const size_t start = at + marker.size();
        const size_t end = cgroup.find(".scope", start);
        if (end == std::string::npos) return {};
        const std::string idAndNumber = cgroup.substr(start, end - start);
        const size_t dash = idAndNumber.rfind('-');
        return dash == std::string::npos ? std::string() : idAndNumber.substr(0, dash);
    }

    std::vector<Application> apps_;
    std::map<std::string, size_t> byPath_, byName_, byFlatpak_;
};

ProcRunningApps::Config ProcRunningApps::defaultConfig()
{
    Config c;
    c.applicationFolders = InstalledAppSource::Roots::standard().applicationFolders;
    c.uid = ::getuid();
    c.ownPid = ::getpid();
    return c;
}

ProcRunningApps::ProcRunningApps(Config config) : config_(std::move(config)) {}

namespace {
constexpr unsigned kFields = ProcessTable::stat | ProcessTable::owner | ProcessTable::executable |
                             ProcessTable::cgroup | ProcessTable::arguments;
}

std::optional<RunningApps::Entry> ProcRunningApps::describe(const Index& index, pid_t pid) const
{
    if (pid == config_.ownPid) return std::nullopt;
    const std::optional<ProcessTable::Process> p = ProcessTable::readOne(config_.procRoot, pid, kFields);
    // The owner is checked again on this read, since entry() reaches describe() without the
    // listing's filter; a process gone by now yields nothing.
    if (!p || p->uid != config_.uid) return std::nullopt;
    std::string executable = p->executable;
    // An executable replaced on disk shows in /proc with " (deleted)" after its path; the suffix
    // is cut so the path still matches the index.
    if (executable.ends_with(kDeletedSuffix)) executable.resize(executable.size() - kDeletedSuffix.size());
    // Without a readable executable the comm name serves the browser table, while the index gets
    // an empty path and can match only by arguments or flatpak.
    const std::string programName = executable.empty() ? p->comm : baseName(executable);
    const Application* app = index.find(*p, executable);
    Entry e;
    e.pid = p->pid;
    e.identifier = browserIdentifier(programName);
    if (app) {
        if (!e.identifier) e.identifier = app->id;
        e.name = app->name;
        e.regular = app->regular && p->pid > 1;
    }
    if (!e.identifier) return std::nullopt;
    return e;
}

std::shared_ptr<const ProcRunningApps::Index> ProcRunningApps::keptIndex() const
{
    std::lock_guard lock(indexMutex_);
    // Built on first need under the lock; the shared_ptr lets an entry() caller keep using an
    // Index that entries() has since replaced.
    if (!index_) index_ = std::make_shared<const Index>(config_.applicationFolders);
    return index_;
}

std::vector<RunningApps::Entry> ProcRunningApps::entries() const
{
    // Built before the lock is taken, so entry() callers are not held up while every desktop file
    // is read, then swapped in for them.
    auto fresh = std::make_shared<const Index>(config_.applicationFolders);
    {
        std::lock_guard lock(indexMutex_);
        index_ = fresh;
    }
    const Index& index = *fresh;
    // The listing reads only each process's owner; describe() rereads the full fields just for the
    // user's own processes, one at a time.
    std::vector<Entry> result;
    // Only the owner is read for every process; the rest only for the user's own.
    for (const ProcessTable::Process& owned : ProcessTable::read(config_.procRoot, ProcessTable::owner))
        if (owned.uid == config_.uid)
            if (std::optional<Entry> e = describe(index, owned.pid)) result.push_back(std::move(*e));
    std::sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) { return a.pid < b.pid; });
    return result;
}

std::optional<RunningApps::Entry> ProcRunningApps::entry(pid_t pid) const
{
    return describe(*keptIndex(), pid);
}

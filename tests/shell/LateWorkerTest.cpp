// What a worker still running at the end of the process reads. Past the quit's limit nobody waits
// for it: it may run on while the shared instances go and the process ends. Each row's child builds
// the app as main() does over a one-item fixture and starts a worker on the real per-item code of a
// scan, a removal or an administrator job, then quits. The end lets the worker go once every other
// shared instance is gone (the test's own is the oldest, so it goes last), waits for its answer and
// ends the process as main() does, with the status its event loop returned. Should a static be
// destroyed after that, the worker runs once more under it (a sanitizer report, a crash or a wrong
// answer) and a mark is left. The parent checks the child's status, the answers before and after
// the end, and that no mark was left.
#include "duplicates/ContentHasher.h"
#include "foundation/AppLifetime.h"
#include "foundation/Date.h"
#include "foundation/Paths.h"
#include "foundation/SafetyChecker.h"
#include "foundation/SharedInstances.h"
#include "largefiles/LargeFilesModel.h"
#include "platform/FileOperations.h"
#include "platform/InstalledAppSource.h"
#include "platform/LocalSnapshotTool.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"
#include "similarphotos/SimilarPhotosService.h"
#include "smartclean/CleanerScanners.h"
#include "snapshots/SnapshotService.h"
#include "support/FakeAdminRunner.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"
#include "uninstaller/LeftoverFinder.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using TestEnvironment::writeFile;

namespace {
std::string home() { return TestEnvironment::home(); }
std::string resultPath(const std::string& name) { return Paths::join(TestEnvironment::scratch("late"), name); }

std::string readText(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
}

std::string underHome(const std::string& path) { return path.starts_with(home()) ? "~" + path.substr(home().size()) : path; }

// What the worker answers once the shared instances are gone, asked on the main thread at the end.
using After = std::function<std::string()>;

// A worker parked between its readings. Never destroyed: static destruction must not free it.
struct ParkedWorker {
    std::function<std::string()> read;
    std::string before;
    Gate afterReset;
    Gate afterStatics;
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::string> answer;
    std::thread thread;
};
ParkedWorker* g_parked = nullptr;
// Where the mark goes, kept where static destruction cannot free it; empty outside a child.
char g_markPath[PATH_MAX] = {};

// Runs after every static destructor, as the process's last step, should the statics ever go: the
// mark says so, and the parked worker reads under them.
__attribute__((destructor)) void whenTheStaticsHaveGone()
{
    if (!g_markPath[0]) return;
    const int fd = ::open(g_markPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    if (!g_parked) return;
    g_parked->afterStatics.open();
    g_parked->thread.join();
}

// Starts a worker that runs `read` once the end lets it; `read` is also run now, before the quit.
std::pair<std::optional<std::string>, After> parked(std::function<std::string()> read)
{
    auto* worker = new ParkedWorker;
    worker->read = std::move(read);
    worker->before = worker->read();
    g_parked = worker;
    worker->thread = std::thread([worker] {
        worker->afterReset.pass();
        std::string answer = worker->read();
        {
            const std::lock_guard lock(worker->mutex);
            worker->answer = std::move(answer);
        }
        worker->answered.notify_all();
        worker->afterStatics.pass();
        if (worker->read() != worker->before) ::_exit(3);
    });
    return {worker->before, [worker] {
                worker->afterReset.open();
                std::unique_lock lock(worker->mutex);
                const bool got = worker->answered.wait_for(lock, std::chrono::milliseconds(TestEnvironment::kHangMs),
                                                           [worker] { return worker->answer.has_value(); });
                return got ? *worker->answer : std::string("(no answer)");
            }};
}

struct LateRow {
    const char* name;
    // In the child, before the quit: lays out the fixture and starts the worker. Returns its answer
    // before the quit (none for a job that runs once) and the way to its answer after the end.
    std::function<std::pair<std::optional<std::string>, After>()> start;
    // The answer both must be.
    std::function<std::string()> expected;
};

const char* const kStamp = "2024-02-01-080000";
// What the child's event loop returns, and so its status.
constexpr int kQuitStatus = 7;

const std::vector<LateRow>& lateRows()
{
    static const std::vector<LateRow> rows{
        {"Smart Clean's scanner filter (an application's leftover beside a name no application owns)",
         [] {
             writeFile(Paths::join(home(), ".local/share/com.gone.tool/data"), std::string(20000, 'l'));
             writeFile(Paths::join(home(), ".config/mimeapps.list"), std::string(20000, 'm'));
             CleanerScanInputs in{CleanerPlaces(home(), "", std::nullopt, CleanerPlaces::Counterparts::standard()),
                                  Date::fromSecondsSince1970(1700000000), 30, InstalledAppSource::Roots::standard()};
             return parked([in] {
                 std::string names;
                 for (const CleanerItem::Found& f : CleanerScanners::scanCategory(CleanerCategory::CategoryType::applicationLeftovers, in))
                     names += f.name.toStdString() + ";";
                 return names;
             });
         },
         [] { return std::string("com.gone.tool;"); }},
        {"the leftover matcher",
         [] {
             writeFile(Paths::join(home(), ".config/com.example.editor/settings"), std::string(100, 's'));
             return parked([] {
                 std::string paths;
                 for (const RelatedFile& f : LeftoverFinder::findRelatedFiles(QStringLiteral("com.example.editor"), QStringLiteral("Editor"), home()))
                     paths += underHome(f.path) + ";";
                 return paths;
             });
         },
         [] { return std::string("~/.config/com.example.editor;"); }},
        {"the photo extension filter",
         [] {
             writeFile(Paths::join(home(), "Pictures/look.jpg"), std::string(100, 'p'));
             return parked([] {
                 std::string names;
                 for (const SimilarPhoto& p : SimilarPhotosService::enumerateImages({Paths::join(home(), "Pictures")}, {}, 0, nullptr))
                     names += p.name + ";";
                 return names;
             });
         },
         [] { return std::string("look.jpg;"); }},
        {"one hashing step",
         [] {
             const std::string path = writeFile(Paths::join(home(), "Documents/copy.bin"), "abc");
             return parked([path] {
                 ContentHasher hasher;
                 const std::optional<ContentHasher::Whole> whole = hasher.whole(path);
                 return whole ? ContentHasher::hex(whole->digest) : std::string("(unread)");
             });
         },
         [] { return std::string("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"); }},
        {"the large-file filter",
         [] {
             writeFile(Paths::join(home(), "Downloads/large.bin"), std::string(2048, 'b'));
             return parked([] {
                 std::string files;
                 for (const LargeFileInfo& f : LargeFilesModel::walk({Paths::join(home(), "Downloads")}, 1024))
                     files += underHome(f.path) + " " + std::to_string(f.size) + ";";
                 return files;
             });
         },
         [] { return std::string("~/Downloads/large.bin 2048;"); }},
        {"the safety check of a removal",
         [] {
             return parked([] {
                 std::string blocked;
                 for (const char* path : {"/usr", "/boot", "/srv/key.keychain", "/srv/notes.txt"})
                     if (SafetyChecker::check(path).kind == SafetyChecker::SafetyLevel::Kind::blocked) blocked += std::string(path) + ";";
                 return blocked;
             });
         },
         [] { return std::string("/usr;/boot;/srv/key.keychain;"); }},
        {"the snapshot listing",
         [] {
             LocalSnapshotTool::Sources sources;
             sources.mountinfo = [] { return std::optional<std::string>(); };
             auto tool = std::make_shared<LocalSnapshotTool>(sources);
             return parked([tool] {
                 const ShellRunner::Exit exit = tool->answer({"listlocalsnapshots", "/"});
                 return std::to_string(exit.status) + ": " + exit.out;
             });
         },
         [] { return std::string("0: Snapshots for disk /:\n"); }},
        {"the start of an administrator job",
         [] {
             // Queued before the quit, so it took its runner then; its first step waits for the end.
             FakeAdminRunner::install().runForReal();
             auto go = std::make_shared<Gate>();
             const std::string begun = resultPath("administrator-step-begun");
             SnapshotService::Tools tools;
             tools.run = [go](const std::string&, const std::vector<std::string>& arguments) {
                 go->pass();
                 return ShellRunner::Exit{1, "No local snapshot dated '" + arguments.at(1) + "'\n", {}};
             };
             tools.adminDeletion = [begun](const std::string&) {
                 return std::optional<LocalSnapshotTool::Command>(LocalSnapshotTool::Command{"/bin/sh", {"-c", ": > \"$0\"", begun}});
             };
             auto outcome = std::make_shared<std::optional<QString>>();
             auto* receiver = new QObject;  // lives as long as the process
             SnapshotService(tools).deleteSnapshot(kStamp, receiver, [outcome](std::shared_ptr<const ShellRunner::Error> error) {
                 *outcome = error ? error->description() : QStringLiteral("deleted");
             });
             return std::pair<std::optional<std::string>, After>(std::nullopt, [go, outcome, begun] {
                 go->open();
                 if (!TestEnvironment::waitUntil([&] { return outcome->has_value(); })) return std::string("(no answer)");
                 return (*outcome)->toStdString() + (Paths::exists(begun) ? "; the step began" : "");
             });
         },
         [] { return ShellRunner::LaunchError("/bin/sh", ECANCELED).description().toStdString(); }},
    };
    return rows;
}

// The child: the app as main() builds it, the row's worker, the quit, the end as main() ends.
void runChild(const LateRow& row)
{
    std::snprintf(g_markPath, sizeof g_markPath, "%s", resultPath("statics-destroyed").c_str());
    // This machine's desktop applications are not the fixture's: one listed application of its own.
    const std::string dataDirs = TestEnvironment::scratch("late-data-dirs");
    writeFile(Paths::join(dataDirs, "applications/org.example.Viewer.desktop"),
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer\n");
    ::setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
    auto after = std::make_shared<After>();
    int status = 0;
    // Registered before any shared instance is made, so the end resets it last.
    SharedInstances::registerReset([after] { writeFile(resultPath("after"), *after ? (*after)() : "(not started)"); });
    {
        TarnbyApp tarnby;
        tarnby.window().show();
        auto [before, late] = row.start();
        if (before) writeFile(resultPath("before"), *before);
        *after = std::move(late);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(kQuitStatus); }, Qt::QueuedConnection);
        status = QCoreApplication::exec();
    }
    AppLifetime::end(::testing::Test::HasFailure() ? 1 : status);
}

}  // namespace

TEST(EndOfProcess, AWorkerLeftRunningReadsNothingTheStaticsFreed)
{
    const std::vector<LateRow>& rows = lateRows();
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        runChild(rows.at(std::stoul(role)));
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        TestEnvironment::emptyHome();
        for (const char* name : {"before", "after", "statics-destroyed"}) ::unlink(resultPath(name).c_str());
        const pid_t child = TestEnvironment::spawnChild(std::to_string(i));
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kQuitStatus)
            << "the child ended with " << (WIFEXITED(status) ? "exit " : "signal ") << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        const std::string expected = rows[i].expected();
        if (Paths::exists(resultPath("before"))) {
            EXPECT_EQ(readText(resultPath("before")), expected) << "before the quit";
        }
        EXPECT_EQ(readText(resultPath("after")), expected) << "after the end";
        EXPECT_FALSE(Paths::exists(resultPath("statics-destroyed"))) << "static destruction ran";
    }
}

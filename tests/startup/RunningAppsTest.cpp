// The running applications over a fixture /proc and fixture applications folders.
#include "ProcFixture.h"

#include "platform/RunningApps.h"

#include <QByteArray>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// Bundles a fixture /proc with scratch folders for desktop files and for programs found through
// PATH; running() builds the service over exactly these, so every test sees only what it wrote
// itself.
struct AppsFixture {
    ProcFixture proc;
    std::string apps = TestEnvironment::scratch("share/applications");
    std::string bin = TestEnvironment::scratch("bin");

    // The id is the whole file name, ".desktop" included, and every entry gets the same "[Desktop
    // Entry]" and Type=Application header before the given keys.
    void desktop(const std::string& id, const std::string& keys) const
    {
        TestEnvironment::writeFile(apps + "/" + id, "[Desktop Entry]\nType=Application\n" + keys);
    }
    void process(int pid, const std::string& exe, std::vector<std::string> args = {}, const std::string& cgroup = "0::/") const
    {
        // The short name is the program's base name cut to 15 characters:
        // "/usr/lib/firefox-esr/firefox-esr (deleted)" gives "firefox-esr (deleted)", then
        // "firefox-esr (de".
        proc.process(pid, exe.substr(exe.rfind('/') + 1).substr(0, 15), 1, 1, uint64_t(pid) * 10, 10);
        const std::string dir = proc.root + "/" + std::to_string(pid);
        ::symlink(exe.c_str(), (dir + "/exe").c_str());
        std::string cmdline;
        // Each argument ends in a NUL byte, as /proc writes cmdline; with no arguments the file is
        // empty.
        for (const std::string& a : args) cmdline += a + '\0';
        TestEnvironment::writeFile(dir + "/cmdline", cmdline);
        // "0::/" is the cgroup v2 root, so a process lands in an app scope only when a test passes
        // one.
        TestEnvironment::writeFile(dir + "/cgroup", cgroup + "\n");
    }
    // The default own pid is 999, which the first test registers as "this program" so that it is
    // left out.
    ProcRunningApps running(pid_t ownPid = 999) const
    {
        return ProcRunningApps({proc.root, {apps}, ::getuid(), ownPid});
    }
};
}  // namespace

TEST(RunningApps, IdentifiersNamesAndRegularity)
{
    AppsFixture f;
    const std::string tool = TestEnvironment::writeFile(f.bin + "/tool", "");
    ::chmod(tool.c_str(), 0755);
    // PATH points only at the scratch bin, so "Exec=tool --go" finds the fixture's tool; the old
    // value is put back at the end.
    const QByteArray path = qgetenv("PATH");
    ::setenv("PATH", f.bin.c_str(), 1);
    f.desktop("org.gnome.Editor.desktop", "Name=Text Editor\nExec=/usr/bin/gnome-editor %U\n");
    f.desktop("helper.desktop", "Name=Helper\nExec=/usr/lib/helper\nNoDisplay=true\n");
    f.desktop("scripty.desktop", "Name=Scripty\nExec=/usr/bin/scripty\n");
    f.desktop("firefox-esr.desktop", "Name=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n");
    f.desktop("org.example.App.desktop", "Name=Example\nExec=/usr/bin/flatpak run org.example.App\nX-Flatpak=org.example.App\n");
    f.desktop("tool.desktop", "Name=Tool\nExec=tool --go\n");

    f.process(1, "/usr/bin/gnome-editor");                                          // pid 1: never regular
    f.process(100, "/usr/bin/gnome-editor");
    f.process(101, "/usr/lib/helper");
    // The executable is the interpreter; the script is matched through the second cmdline argument
    // against scripty.desktop's Exec.
    f.process(102, "/usr/bin/python3.11", {"/usr/bin/python3", "/usr/bin/scripty"});  // a script's interpreter
    f.process(103, "/opt/google/chrome/chrome");                                    // a browser without an entry
    f.process(104, "/usr/lib/firefox-esr/firefox-esr (deleted)");                   // upgraded while running
    // The scope name in the cgroup line carries the app id that matches the X-Flatpak key.
    f.process(105, "/app/bin/example", {}, "0::/user.slice/app.slice/app-flatpak-org.example.App-4242.scope");
    f.process(106, tool);
    f.process(107, "/usr/bin/bash");                                                // nobody's app
    f.process(999, "/usr/bin/gnome-editor");                                        // this program
    f.process(108, "/usr/bin/gnome-editor");
    ::chown((f.proc.root + "/108").c_str(), 65534, 65534);                          // another user's

    using E = RunningApps::Entry;
    // Listed in pid order; 107 has no application, 108 belongs to uid 65534, and 999 is the
    // service's own pid, so none of the three appear. Regular is false for pid 1, for the
    // NoDisplay helper and for the browser that has no entry.
    const std::vector<E> expected = {
        {1, QStringLiteral("org.gnome.Editor"), QStringLiteral("Text Editor"), false},
        {100, QStringLiteral("org.gnome.Editor"), QStringLiteral("Text Editor"), true},
        {101, QStringLiteral("helper"), QStringLiteral("Helper"), false},
        {102, QStringLiteral("scripty"), QStringLiteral("Scripty"), true},
        {103, QStringLiteral("com.google.chrome"), std::nullopt, false},
        {104, QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox ESR"), true},
        {105, QStringLiteral("org.example.App"), QStringLiteral("Example"), true},
        {106, QStringLiteral("tool"), QStringLiteral("Tool"), true},
    };
    const ProcRunningApps running = f.running();
    EXPECT_EQ(running.entries(), expected);
    EXPECT_EQ(running.entry(100), expected[1]);
    // entry() gives nullopt for the own pid, another user's process, a process with no application
    // and a pid with no /proc folder.
    EXPECT_EQ(running.entry(999), std::nullopt);
    EXPECT_EQ(running.entry(108), std::nullopt);
    EXPECT_EQ(running.entry(107), std::nullopt);
    EXPECT_EQ(running.entry(4000), std::nullopt);
    qputenv("PATH", path);
}

TEST(RunningApps, EntryUsesTheDesktopFilesAsEntriesLastReadThem)
{
    AppsFixture f;
    f.desktop("editor.desktop", "Name=Editor\nExec=/usr/bin/editor\n");
    f.process(100, "/usr/bin/editor");
    f.process(101, "/usr/bin/viewer");
    const ProcRunningApps running = f.running();
    // Read once when entries() never ran; later changes to the files are not seen by entry().
    EXPECT_EQ(running.entry(100)->name, QStringLiteral("Editor"));
    // Both files change after the first entry() call; the answers below show that call's reading
    // is kept.
    f.desktop("editor.desktop", "Name=Renamed\nExec=/usr/bin/editor\n");
    f.desktop("viewer.desktop", "Name=Viewer\nExec=/usr/bin/viewer\n");
    EXPECT_EQ(running.entry(100)->name, QStringLiteral("Editor"));
    EXPECT_EQ(running.entry(101), std::nullopt);

    // entries() reads them again, and entry() then answers as it did.
    const std::vector<RunningApps::Entry> listed = running.entries();
    // Both pids now have desktop files, so the new reading lists two entries, 100 first with the
    // new name.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, QStringLiteral("Renamed"));
    ::unlink((f.apps + "/editor.desktop").c_str());
    ::unlink((f.apps + "/viewer.desktop").c_str());
    // With both files deleted, entry() still gives the answers of the last entries() call.
    EXPECT_EQ(running.entry(100), listed[0]);
    EXPECT_EQ(running.entry(101), listed[1]);

    // The tray asks from the thread pool while a refresh reads the entries again.
    std::vector<std::thread> askers;
    std::atomic<int> wrong = 0;
    // Three threads ask 40 times each while the main thread re-reads 20 times; every answer must
    // be the old entry or nullopt (the files are gone), never a mix, and the atomic counter
    // records any other answer.
    for (int t = 0; t < 3; ++t)
        askers.emplace_back([&] {
            for (int i = 0; i < 40; ++i)
                if (running.entry(100) != listed[0] && running.entry(100) != std::nullopt) ++wrong;
        });
    for (int i = 0; i < 20; ++i) (void)running.entries();
    for (std::thread& t : askers) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(running.entry(100), std::nullopt);  // the last entries() found no desktop file
}

TEST(RunningApps, BrowserTable)
{
    struct Case {
        const char* program;
        std::optional<QString> identifier;
    };
    // Matching is exact and case-sensitive: "Chrome" gets no identifier, and neither does
    // "chromium".
    const Case cases[] = {
        {"chrome", QStringLiteral("com.google.chrome")},   {"brave", QStringLiteral("com.brave.browser")},
        {"msedge", QStringLiteral("com.microsoft.edgemac")}, {"firefox", QStringLiteral("org.mozilla.firefox")},
        {"chromium", std::nullopt},                        {"Chrome", std::nullopt},
    };
    // The streamed program name labels any failing case.
    for (const Case& c : cases) EXPECT_EQ(RunningApps::browserIdentifier(c.program), c.identifier) << c.program;
}

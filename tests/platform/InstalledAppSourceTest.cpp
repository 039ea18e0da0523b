/*
 * Builds throw-away machines of desktop files, flatpak and snap folders and dpkg records, and
 * checks what InstalledAppSource reads from them. The source takes a Roots set of folders, lists
 * one entry per desktop id through entries(), then classifies and weighs each entry with
 * installation(), which calls back a caller-given folder measure only where a whole folder has to
 * be summed. The tests pin the listing rules (shadowing, hiding, malformed files), the kind and
 * size found for each kind of install, the dpkg source matching, the candidate paths used to find
 * a program's package, and the default roots drawn from the XDG variables.
 */
#include "platform/InstalledAppSource.h"
#include "foundation/Paths.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using Kind = InstalledAppSource::Kind;

namespace {

// Adds the "[Desktop Entry]" group line so each case gives only its keys; returns the written
// path, which the tests pass on as a program or entry path.
std::string desktopFile(const std::string& path, const std::string& body)
{
    return TestEnvironment::writeFile(path, "[Desktop Entry]\n" + body);
}

// A machine in miniature: a user and a system applications folder, a flatpak installation, the
// snap folders and dpkg's records.
struct Machine {
    // The test home is used as is, so the AppImage cases can place files inside and outside it.
    std::string home = TestEnvironment::home();
    std::string root = TestEnvironment::scratch("machine");
    // Every root points into the scratch machine, so nothing on the real system is read.
    InstalledAppSource::Roots roots;

    Machine()
    {
        roots.home = home;
        // Order matters: the user folder comes first and so shadows the system copy of the same
        // id, and the snap desktop folder is listed here as well as in snapDesktopFolder below.
        roots.applicationFolders = {home + "/.local/share/applications", root + "/usr/share/applications",
                                    root + "/flatpak/exports/share/applications", root + "/snapd/desktop"};
        roots.flatpakInstallations = {root + "/flatpak"};
        roots.snapDesktopFolder = root + "/snapd/desktop";
        roots.snapMount = root + "/snap";
        roots.snapFiles = root + "/snapd/snaps";
        roots.dpkgInfo = root + "/dpkg/info";
        roots.dpkgStatus = root + "/dpkg/status";
    }
    // Shorthand for the first (user) and second (system) application folders set in the
    // constructor.
    std::string user(const std::string& name) const { return roots.applicationFolders[0] + "/" + name; }
    std::string system(const std::string& name) const { return roots.applicationFolders[1] + "/" + name; }
};

}  // namespace

TEST(InstalledAppSource, ListsTheFirstVisibleApplicationOfEachId)
{
    Machine m;
    // The user copy of this id wins over the system one below, so its name "My Editor" and its
    // Exec program, with the %U field code dropped, are what get listed.
    desktopFile(m.user("org.example.Editor.desktop"), "Type=Application\nName=My Editor\nExec=editor %U\n");
    desktopFile(m.system("org.example.Editor.desktop"), "Type=Application\nName=Editor\nExec=editor\n");
    // Hidden=true in the user folder removes the id outright; the visible system copy of
    // hidden.desktop is not listed in its place.
    desktopFile(m.user("hidden.desktop"), "Type=Application\nName=Gone\nHidden=true\n");
    desktopFile(m.system("hidden.desktop"), "Type=Application\nName=Shadowed\nExec=shadowed\n");
    // A file in a subfolder gets a desktop id with the slash turned into a dash
    // (kde-okular.desktop); the quoted Exec keeps the space in the program path, and the markup in
    // Name is kept as text.
    desktopFile(m.system("kde/okular.desktop"),
                "Type=Application\nName=Okular <b>bold</b>\nIcon=okular\nExec=\"/opt/My Apps/okular\" %f\n");
    desktopFile(m.system("menu.desktop"), "Type=Application\nName=Menu only\nNoDisplay=true\n");
    desktopFile(m.system("site.desktop"), "Type=Link\nName=Site\nURL=https://example.com\n");
    // Left out: a file with no group line, a file without the .desktop suffix, a NoDisplay entry
    // and a Type=Link entry.
    TestEnvironment::writeFile(m.system("broken.desktop"), "Name=No group\n");
    TestEnvironment::writeFile(m.system("notes.txt"), "[Desktop Entry]\nType=Application\nName=Not a desktop file\n");
    // One byte past 1 MiB, with the padding inside a comment line, so only its size can keep it
    // out of the list.
    std::string big = "[Desktop Entry]\nType=Application\nName=Big\n#";
    big.resize(1024 * 1024 + 1, 'x');
    TestEnvironment::writeFile(m.system("big.desktop"), big);
    // A flatpak entry takes its identifier from X-Flatpak; its program is the flatpak launcher,
    // not the command passed in its arguments.
    desktopFile(m.root + "/flatpak/exports/share/applications/org.gnome.Maps.desktop",
                "Type=Application\nName=Maps\nX-Flatpak=org.gnome.Maps\n"
                "Exec=/usr/bin/flatpak run --branch=stable --command=gnome-maps org.gnome.Maps @@u %U @@\n");
    desktopFile(m.root + "/snapd/desktop/firefox_firefox.desktop",
                "Type=Application\nName=Firefox\nX-SnapInstanceName=firefox\nExec=/snap/bin/firefox %u\n");
    // A snap entry without X-SnapInstanceName or Exec is still listed, with identifier "spotify"
    // and an empty program.
    desktopFile(m.root + "/snapd/desktop/spotify_spotify.desktop", "Type=Application\nName=Spotify\n");

    InstalledAppSource source(m.roots);
    ASSERT_TRUE(source.anyFolderReadable());
    std::vector<std::tuple<std::string, std::string, QString, std::string>> got;
    // Entries come in folder order (user, system, flatpak, snap), which the expected list and the
    // index checks below rely on.
    for (const auto& e : source.entries()) got.emplace_back(e.desktopId, e.identifier, e.name, e.program);
    const std::vector<std::tuple<std::string, std::string, QString, std::string>> expected = {
        {"org.example.Editor.desktop", "org.example.Editor", "My Editor", "editor"},
        {"kde-okular.desktop", "kde-okular", "Okular <b>bold</b>", "/opt/My Apps/okular"},
        {"org.gnome.Maps.desktop", "org.gnome.Maps", "Maps", "/usr/bin/flatpak"},
        {"firefox_firefox.desktop", "firefox", "Firefox", "/snap/bin/firefox"},
        {"spotify_spotify.desktop", "spotify", "Spotify", ""},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(source.entries()[1].icon, "okular");
    EXPECT_EQ(source.entries()[0].entryPath, m.user("org.example.Editor.desktop"));
    EXPECT_EQ(source.listedIdentifiers(),
              (std::set<std::string>{"org.example.Editor", "kde-okular", "org.gnome.Maps", "firefox", "spotify"}));

    // With only a folder that does not exist, the source reports that none could be read.
    m.roots.applicationFolders = {m.root + "/missing"};
    EXPECT_FALSE(InstalledAppSource(m.roots).anyFolderReadable());
}

TEST(InstalledAppSource, TellsEachKindAndMeasuresIt)
{
    Machine m;
    // An AppImage of the user's, one reached through a link, and one outside the home folder.
    const std::string appImage = TestEnvironment::writeFile(m.home + "/Apps/Tool.AppImage", std::string(700, 'a'));
    // An AppImage is reached through a link; the test expects it measured through the link (700
    // bytes) but classed as other, with the desktop file as its path.
    ASSERT_EQ(::symlink(appImage.c_str(), (m.home + "/Apps/Linked.AppImage").c_str()), 0);
    const std::string outside = TestEnvironment::writeFile(m.root + "/opt/Outside.AppImage", "x");
    desktopFile(m.user("appimagekit-tool.desktop"), "Type=Application\nName=Tool\nExec=\"" + appImage + "\" %U\n");
    desktopFile(m.user("linked.desktop"), "Type=Application\nName=Linked\nExec=" + m.home + "/Apps/Linked.AppImage\n");
    desktopFile(m.user("outside.desktop"), "Type=Application\nName=Outside\nExec=" + outside + "\n");
    // The suffix in other cases, as downloads often have it.
    const std::string lower = TestEnvironment::writeFile(m.home + "/Apps/lower.appimage", std::string(300, 'l'));
    const std::string upper = TestEnvironment::writeFile(m.home + "/Apps/UPPER.APPIMAGE", std::string(301, 'u'));
    desktopFile(m.user("lower.desktop"), "Type=Application\nName=Lower\nExec=" + lower + "\n");
    desktopFile(m.user("upper.desktop"), "Type=Application\nName=Upper\nExec=" + upper + "\n");
    // A Debian package of two architectures and a package-less entry whose program is measured.
    desktopFile(m.system("vim.desktop"), "Type=Application\nName=Vim\nExec=vim %F\n");
    // The list file carries the architecture qualifier while the status file names the bare
    // package; only the amd64 record applies, so Installed-Size 3000 KiB gives 3000 * 1024 bytes
    // and the i386 record's 1 is ignored.
    TestEnvironment::writeFile(m.root + "/dpkg/info/vim-gtk3:amd64.list",
                               "/.\n/usr/bin/vim.gtk3\n" + m.system("vim.desktop") + "\n");
    TestEnvironment::writeFile(m.root + "/dpkg/status",
                               "Package: vim-gtk3\nStatus: install ok installed\nArchitecture: i386\nInstalled-Size: 1\n\n"
                               "Package: vim-gtk3\nStatus: install ok installed\nArchitecture: amd64\n"
                               "Installed-Size: 3000\nDescription: editor\n");
    const std::string program = TestEnvironment::writeFile(m.root + "/opt/My Apps/run", std::string(1234, 'p'));
    // An entry no package owns is weighed by its program file, 1234 bytes, found through the
    // quoted Exec path.
    desktopFile(m.system("run.desktop"), "Type=Application\nName=Run\nExec=\"" + program + "\" --go\n");
    // A flatpak with its active deployment, and a snap with its current revision.
    const std::string app = m.root + "/flatpak/app/org.gnome.Maps";
    TestEnvironment::writeFile(app + "/x86_64/stable/abc123/files/bin/maps", "m");
    // The flatpak's active deployment is found by following current to x86_64/stable and active to
    // abc123; only that folder is handed to the measure.
    ASSERT_EQ(::symlink("abc123", (app + "/x86_64/stable/active").c_str()), 0);
    ASSERT_EQ(::symlink("x86_64/stable", (app + "/current").c_str()), 0);
    desktopFile(m.root + "/flatpak/exports/share/applications/org.gnome.Maps.desktop",
                "Type=Application\nName=Maps\nX-Flatpak=org.gnome.Maps\nExec=/usr/bin/flatpak run org.gnome.Maps\n");
    TestEnvironment::scratch("machine/snap/firefox");
    // The current link names revision 4242, so the 5000-byte snap file counts and the 4241 file
    // does not.
    ASSERT_EQ(::symlink("4242", (m.root + "/snap/firefox/current").c_str()), 0);
    TestEnvironment::writeFile(m.root + "/snapd/snaps/firefox_4241.snap", std::string(10, 's'));
    TestEnvironment::writeFile(m.root + "/snapd/snaps/firefox_4242.snap", std::string(5000, 's'));
    desktopFile(m.root + "/snapd/desktop/firefox_firefox.desktop",
                "Type=Application\nName=Firefox\nX-SnapInstanceName=firefox\nExec=/snap/bin/firefox\n");

    std::vector<std::string> measured;
    // Records every path it is asked for and answers 777, so the test can see which installs need
    // a folder summed.
    const auto folderSize = [&](const std::string& path) -> uint64_t {
        measured.push_back(path);
        return 777;
    };
    InstalledAppSource source(m.roots);
    std::map<std::string, InstalledAppSource::Installation> got;
    for (const auto& entry : source.entries()) got[entry.desktopId] = source.installation(entry, folderSize);

    const struct {
        std::string id;
        Kind kind;
        std::string appPath;
        uint64_t appSize;
    } cases[] = {
        {"appimagekit-tool.desktop", Kind::appImage, appImage, 700},
        {"linked.desktop", Kind::other, m.user("linked.desktop"), 700},
        {"outside.desktop", Kind::other, m.user("outside.desktop"), 1},
        {"lower.desktop", Kind::appImage, lower, 300},
        {"upper.desktop", Kind::appImage, upper, 301},
        {"vim.desktop", Kind::debianPackage, m.system("vim.desktop"), 3000 * 1024},
        {"run.desktop", Kind::other, m.system("run.desktop"), 1234},
        {"org.gnome.Maps.desktop", Kind::flatpak, app, 777},
        {"firefox_firefox.desktop", Kind::snap, m.root + "/snap/firefox", 5000},
    };
    ASSERT_EQ(got.size(), std::size(cases));
    for (const auto& c : cases) {
        const auto& installation = got.at(c.id);
        EXPECT_EQ(installation.kind, c.kind) << c.id;
        EXPECT_EQ(installation.appPath, c.appPath) << c.id;
        EXPECT_EQ(installation.appSize, c.appSize) << c.id;
    }
    // Only the flatpak deployment is measured through the callback; every other size comes from a
    // file or dpkg's records.
    EXPECT_EQ(measured, std::vector<std::string>{app + "/x86_64/stable/abc123"});
}

// A Debian app weighs the package that ships its desktop file plus the one that owns the program it
// runs, reached through links, when both are built from one source; a dependency adds nothing.
TEST(InstalledAppSource, ADebianAppCountsItsProgramsPackageOfTheSameSource)
{
    Machine m;
    const std::string bin = m.root + "/usr/bin";
    auto link = [](const std::string& target, const std::string& path) { ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); };
    auto list = [&](const std::string& package, const std::vector<std::string>& files) {
        std::string text = "/.\n";
        for (const std::string& f : files) text += f + "\n";
        TestEnvironment::writeFile(m.root + "/dpkg/info/" + package + ".list", text);
    };
    // The list files below name resolved paths so they match the path the program's links lead to.
    auto real = [](const std::string& path) { return Paths::resolved(path); };
    // vim: the program on PATH is an alternatives link, absolute then relative, to vim.basic.
    TestEnvironment::writeFile(bin + "/vim.basic", "v");
    TestEnvironment::scratch("machine/etc/alternatives");
    link(bin + "/vim.basic", m.root + "/etc/alternatives/vim");
    // A relative link to the absolute alternatives link: the owner search has to follow both steps
    // to reach vim.basic.
    link("../../etc/alternatives/vim", bin + "/vim");
    desktopFile(m.system("vim.desktop"), "Type=Application\nName=Vim\nExec=" + bin + "/vim %F\n");
    list("vim-common", {m.system("vim.desktop")});
    list("vim", {real(bin) + "/vim.basic"});
    // A viewer running a program of another source; an editor whose one package ships both; a
    // mailer whose program is in a package of one architecture; a program no package owns.
    TestEnvironment::writeFile(bin + "/python3.11", "p");
    desktopFile(m.system("viewer.desktop"), "Type=Application\nName=Viewer\nExec=" + bin + "/python3.11 -m viewer\n");
    list("viewer", {m.system("viewer.desktop")});
    list("python3.11-minimal", {real(bin) + "/python3.11"});
    TestEnvironment::writeFile(bin + "/editor", "e");
    desktopFile(m.system("editor.desktop"), "Type=Application\nName=Editor\nExec=" + bin + "/editor\n");
    list("editor", {m.system("editor.desktop"), real(bin) + "/editor"});
    TestEnvironment::writeFile(bin + "/mail", "m");
    desktopFile(m.system("mail.desktop"), "Type=Application\nName=Mail\nExec=" + bin + "/mail\n");
    list("mail-common", {m.system("mail.desktop")});
    // The status record for mail names Architecture amd64, matching this qualified list name, and
    // mail-common's Source carries a version in parentheses; both still pair, giving (30 + 400) *
    // 1024.
    list("mail:amd64", {real(bin) + "/mail"});
    TestEnvironment::writeFile(bin + "/local-build", "l");
    desktopFile(m.system("local.desktop"), "Type=Application\nName=Local\nExec=" + bin + "/local-build\n");
    list("local-data", {m.system("local.desktop")});
    // vim has no Source field and still pairs with vim-common (Source: vim), giving (245 + 3650) *
    // 1024; python3.11-minimal's source differs from viewer's, so viewer stays at 10 KiB; editor
    // ships both files and is counted once.
    TestEnvironment::writeFile(m.root + "/dpkg/status",
                               "Package: vim-common\nStatus: install ok installed\nInstalled-Size: 245\nSource: vim\n\n"
                               "Package: vim\nStatus: install ok installed\nInstalled-Size: 3650\n\n"
                               "Package: viewer\nInstalled-Size: 10\n\n"
                               "Package: python3.11-minimal\nInstalled-Size: 5000\nSource: python3.11\n\n"
                               "Package: editor\nInstalled-Size: 20\n\n"
                               "Package: mail-common\nInstalled-Size: 30\nSource: mail (1.2-1)\n\n"
                               "Package: mail\nArchitecture: amd64\nInstalled-Size: 400\nSource: mail\n\n"
                               "Package: local-data\nInstalled-Size: 7\nSource: local\n");

    InstalledAppSource source(m.roots);
    std::map<std::string, uint64_t> sizes;
    for (const auto& entry : source.entries()) {
        // No folder measure is passed, since no install here is a flatpak.
        const auto installation = source.installation(entry, {});
        EXPECT_EQ(installation.kind, Kind::debianPackage) << entry.desktopId;
        sizes[entry.desktopId] = installation.appSize;
    }
    const std::map<std::string, uint64_t> expected = {
        {"vim.desktop", (245 + 3650) * 1024}, {"viewer.desktop", 10 * 1024}, {"editor.desktop", 20 * 1024},
        {"mail.desktop", (30 + 400) * 1024},  {"local.desktop", 7 * 1024},
    };
    EXPECT_EQ(sizes, expected);
}

TEST(InstalledAppSource, ProgramOwnerCandidatesFollowLinksAndTheMergedUsr)
{
    const std::string root = Paths::resolved(TestEnvironment::scratch("links"));
    TestEnvironment::writeFile(root + "/real", "x");
    ASSERT_EQ(::symlink((root + "/real").c_str(), (root + "/alternative").c_str()), 0);
    ASSERT_EQ(::symlink("alternative", (root + "/program").c_str()), 0);
    // Candidates start at the final target and walk back through each link to the program as
    // named.
    EXPECT_EQ(InstalledAppSource::ownerCandidates(root + "/program"),
              (std::vector<std::string>{root + "/real", root + "/alternative", root + "/program"}));
    // Paths that do not exist still give candidates: a /usr/bin program also yields its /bin form,
    // and a /sbin program its /usr/sbin form, covering both halves of a merged /usr.
    EXPECT_EQ(InstalledAppSource::ownerCandidates("/usr/bin/no-such-program"),
              (std::vector<std::string>{"/usr/bin/no-such-program", "/bin/no-such-program"}));
    EXPECT_EQ(InstalledAppSource::ownerCandidates("/sbin/no-such-program"),
              (std::vector<std::string>{"/sbin/no-such-program", "/usr/sbin/no-such-program"}));
    // A relative program has no owner to look up, so there are no candidates.
    EXPECT_TRUE(InstalledAppSource::ownerCandidates("relative/program").empty());
}

TEST(InstalledAppSource, StandardRootsFollowTheXdgFolders)
{
    const std::string home = TestEnvironment::home();
    ::setenv("XDG_DATA_DIRS", "/opt/share:/usr/share", 1);
    const auto roots = InstalledAppSource::Roots::standard();
    // The user's data folder first, then each XDG_DATA_DIRS entry in its given order, then the
    // user and system flatpak exports and the snap desktop folder.
    const std::vector<std::string> expected = {home + "/.local/share/applications",
                                               "/opt/share/applications",
                                               "/usr/share/applications",
                                               home + "/.local/share/flatpak/exports/share/applications",
                                               "/var/lib/flatpak/exports/share/applications",
                                               "/var/lib/snapd/desktop/applications"};
    EXPECT_EQ(roots.applicationFolders, expected);
    EXPECT_EQ(roots.home, home);
}

/*
 * Checks how LinuxPlaces turns kinds of folder and macOS-style paths into Linux paths. Base
 * folders come from XDG variables, with defaults under the test home. User folders come from
 * user-dirs.dirs in the config folder. macOS places map to these through counterparts. Each test
 * sets variables or writes files before it asks, and the results show which values are refused:
 * relative paths, the home folder or a folder holding it, and entries switched off to "$HOME/".
 */
#include "platform/LinuxPlaces.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using LinuxPlaces::Kind;

namespace {
// Writes the file place reads while XDG_CONFIG_HOME is unset; a test that sets that variable must
// write its own copy there instead.
std::string userDirs(const std::string& contents)
{
    return TestEnvironment::writeFile(TestEnvironment::home() + "/.config/user-dirs.dirs", contents);
}
}  // namespace

TEST(LinuxPlaces, BaseFoldersTakeTheirDefaultsAndIgnoreRelativeValues)
{
    const std::string home = TestEnvironment::home();
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    // XDG_STATE_HOME was set to a relative value, so stateHome below falls back to ~/.local/state
    // just as the unset variables do.
    EXPECT_EQ(LinuxPlaces::place(Kind::cache), home + "/.cache");
    EXPECT_EQ(LinuxPlaces::place(Kind::dataHome), home + "/.local/share");
    EXPECT_EQ(LinuxPlaces::place(Kind::trash), home + "/.local/share/Trash");
    EXPECT_EQ(LinuxPlaces::place(Kind::configHome), home + "/.config");
    EXPECT_EQ(LinuxPlaces::place(Kind::stateHome), home + "/.local/state");
    // Data, config and state homes, in that order; cache and trash are not among them.
    EXPECT_EQ(LinuxPlaces::leftoverRoots(),
              (std::vector<std::string>{home + "/.local/share", home + "/.config", home + "/.local/state"}));

    const std::string elsewhere = TestEnvironment::scratch("cache");
    ::setenv("XDG_CACHE_HOME", (elsewhere + "/").c_str(), 1);
    ::setenv("XDG_DATA_HOME", "/srv/data//share", 1);
    // The trailing slash is dropped, and "/srv/data//share" reads as "/srv/data/share", so trash
    // becomes "/srv/data/share/Trash".
    EXPECT_EQ(LinuxPlaces::place(Kind::cache), elsewhere);
    EXPECT_EQ(LinuxPlaces::place(Kind::trash), "/srv/data/share/Trash");
}

TEST(LinuxPlaces, APlaceThatIsOrHoldsTheHomeFolderIsDropped)
{
    const std::string home = TestEnvironment::home();
    const std::string linkToHome = TestEnvironment::scratch("links") + "/home-link";
    ASSERT_EQ(::symlink(home.c_str(), linkToHome.c_str()), 0);
    // Each value names home, or holds it, in another spelling: a trailing slash, the root, home's
    // parent and a link to home. All are refused for the cache and for counterparts, and only that
    // entry leaves the config search list.
    for (const std::string& value : {home, home + "/", std::string("/"), home + "/..", linkToHome}) {
        ::setenv("XDG_CACHE_HOME", value.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (value + ":/etc/xdg").c_str(), 1);
        EXPECT_EQ(LinuxPlaces::place(Kind::cache), "") << value;
        EXPECT_EQ(LinuxPlaces::counterparts("Library/Caches/pip"), std::vector<std::string>{}) << value;
        EXPECT_EQ(LinuxPlaces::configDirs(), std::vector<std::string>{"/etc/xdg"}) << value;
    }
    // A folder beside or below home is a place.
    ::setenv("XDG_CACHE_HOME", (home + "x").c_str(), 1);
    // home + "x" starts with home's text yet is a sibling folder, and it is kept: a bare string
    // prefix does not count as holding home.
    EXPECT_EQ(LinuxPlaces::place(Kind::cache), home + "x");
}

TEST(LinuxPlaces, UserFoldersComeOnlyFromUserDirs)
{
    const std::string home = TestEnvironment::home();
    EXPECT_EQ(LinuxPlaces::place(Kind::download), "");  // no user-dirs.dirs: no folder at all

    // Leading spaces and a CRLF ending are read, escaped quotes are unescaped, and a key with a
    // suffix is not taken for XDG_DESKTOP_DIR.
    userDirs("# written by xdg-user-dirs-update\n"
             "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
             "  XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"  \r\n"
             "XDG_PICTURES_DIR=\"/media/photos/My \\\"Best\\\"\"\n"
             "XDG_VIDEOS_DIR=\"$HOME/\"\n"           // switched off
             "XDG_MUSIC_DIR=\"Music\"\n"             // relative: not a folder
             "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"  // the later line wins
             "XDG_DESKTOP_DIR_X=\"$HOME/Nope\"\n"
             "XDG_TEMPLATES_DIR=\"$HOMEx\"\n");
    EXPECT_EQ(LinuxPlaces::place(Kind::desktop), home + "/Desktop");
    EXPECT_EQ(LinuxPlaces::place(Kind::download), home + "/Downloads");
    EXPECT_EQ(LinuxPlaces::place(Kind::pictures), "/media/photos/My \"Best\"");
    EXPECT_EQ(LinuxPlaces::place(Kind::videos), "");
    EXPECT_EQ(LinuxPlaces::place(Kind::music), "");
    EXPECT_EQ(LinuxPlaces::place(Kind::documents), home + "/Papers");

    // user-dirs.dirs is read from $XDG_CONFIG_HOME.
    const std::string config = TestEnvironment::scratch("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // With XDG_CONFIG_HOME set, ~/.config/user-dirs.dirs is no longer read, so the desktop entry
    // written above is gone.
    EXPECT_EQ(LinuxPlaces::place(Kind::desktop), "");
    TestEnvironment::writeFile(config + "/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Sounds\"\n");
    EXPECT_EQ(LinuxPlaces::place(Kind::music), home + "/Sounds");
}

TEST(LinuxPlaces, VideosIsTheDefaultFolderOnlyWhenUserDirsHasNoEntry)
{
    const std::string home = TestEnvironment::home();
    const std::string videos = home + "/Videos";
    const std::string outside = TestEnvironment::scratch("films");
    const struct {
        const char* what;
        std::optional<std::string> userDirs;  // nullopt: no file at all
        std::function<void()> prepare;
        std::string expected;
    } cases[] = {
        {"no file, no folder", std::nullopt, [] {}, ""},
        {"no file, the default folder", std::nullopt, [&] { ::mkdir(videos.c_str(), 0755); }, videos},
        {"no entry in the file", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", [&] { ::mkdir(videos.c_str(), 0755); }, videos},
        {"an entry wins", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n", [&] { ::mkdir(videos.c_str(), 0755); }, home + "/Films"},
        {"switched off", "XDG_VIDEOS_DIR=\"$HOME/\"\n", [&] { ::mkdir(videos.c_str(), 0755); }, ""},
        {"not a folder", std::nullopt, [&] { TestEnvironment::writeFile(videos, "x"); }, ""},
        {"a link to a folder", std::nullopt, [&] { ASSERT_EQ(::symlink(outside.c_str(), videos.c_str()), 0); }, videos},
        {"a link to the home folder", std::nullopt, [&] { ASSERT_EQ(::symlink(home.c_str(), videos.c_str()), 0); }, ""},
    };
    // Clears ~/Videos whether the last case left a link, a file or a folder, and removes the
    // user-dirs file, so no case sees another's state.
    for (const auto& c : cases) {
        ::unlink(videos.c_str());
        ::rmdir(videos.c_str());
        ::unlink((home + "/.config/user-dirs.dirs").c_str());
        if (c.userDirs) userDirs(*c.userDirs);
        c.prepare();
        EXPECT_EQ(LinuxPlaces::place(Kind::videos), c.expected) << c.what;
        // counterparts("Movies") always gives exactly what place(videos) gives, or nothing when
        // that is empty.
        EXPECT_EQ(LinuxPlaces::counterparts("Movies"),
                  c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected})
            << c.what;
    }
    // The other user folders keep to user-dirs.dirs: their default names are their macOS names.
    ::mkdir((home + "/Downloads").c_str(), 0755);
    // ~/Downloads exists, but with no user-dirs.dirs it is not taken as a default.
    EXPECT_EQ(LinuxPlaces::place(Kind::download), "");
}

TEST(LinuxPlaces, CounterpartsOfMacPlaces)
{
    const std::string home = TestEnvironment::home();
    // The non-ASCII folder name is kept as written, and "$HOME" alone switches the desktop off.
    userDirs("XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
             "XDG_DESKTOP_DIR=\"$HOME\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
    using V = std::vector<std::string>;
    // A macOS path may be relative, start with "~/", lie under home or end in a slash, and its
    // tail is kept. It yields nothing when it escapes with "..", lies outside home, is home itself
    // or empty, or names an unknown root. Library/CachesOld is refused although it begins with
    // Library/Caches.
    const struct {
        std::string mac;
        V linux;
    } cases[] = {
        {"Library/Caches", {home + "/.cache"}},
        {"~/Library/Caches/pip/", {home + "/.cache/pip"}},
        {home + "/Library/Caches/com.example.tool/x", {home + "/.cache/com.example.tool/x"}},
        {"Library/Application Support", {home + "/.local/share"}},
        {"Library/Application Support/MirelsCleaner", {home + "/.local/share/MirelsCleaner"}},
        {"Library/Preferences", {home + "/.config"}},
        {".Trash", {home + "/.local/share/Trash"}},
        {"Downloads", {home + "/Téléchargements"}},
        {"Movies", {home + "/Videos"}},
        {"Music", {home + "/Music"}},  // the same path as the macOS place
        {"Desktop", {}},               // switched off in user-dirs.dirs
        {"Pictures", {}},              // not set in user-dirs.dirs
        {".Trash/old.txt", {}},        // the Trash keeps items in files/: no tail maps
        {"Library/Logs", {}},
        {"Library/MobileSync", {}},
        {"Library/CachesOld", {}},
        {"Library/Caches/../../etc", {}},
        {"../Library/Caches", {}},
        {"/etc/Library/Caches", {}},
        {home, {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LinuxPlaces::counterparts(c.mac), c.linux) << c.mac;
}

TEST(LinuxPlaces, SearchListsDropRelativeEntriesAndRepeats)
{
    // The defaults while XDG_DATA_DIRS and XDG_CONFIG_DIRS are unset.
    EXPECT_EQ(LinuxPlaces::dataDirs(), (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(LinuxPlaces::configDirs(), std::vector<std::string>{"/etc/xdg"});
    ::setenv("XDG_DATA_DIRS", "/opt/share/:relative::/usr/share:/opt/share", 1);
    // The trailing slash makes "/opt/share/" a repeat of "/opt/share". Relative and empty entries
    // are dropped, and the first occurrence keeps its order.
    EXPECT_EQ(LinuxPlaces::dataDirs(), (std::vector<std::string>{"/opt/share", "/usr/share"}));
}

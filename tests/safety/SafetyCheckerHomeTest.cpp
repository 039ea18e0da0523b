// Rules that depend on where the home folder lies: a folder that holds it is judged like the home
// folder itself (removing it removes every file of the user), and automatic cleanup keeps out of
// the system's folders and other users' homes but never out of the user's own.
#include "foundation/SafetyChecker.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(SafetyChecker, FoldersHoldingTheHomeFolderAreBlocked)
{
    using Kind = SafetyChecker::SafetyLevel::Kind;
    ::setenv("HOME", "/data/users/alice", 1);
    const struct {
        const char* path;
        Kind kind;
        const char* message;
    } cases[] = {
        {"/data/users", Kind::blocked, "'users' holds your home folder. Deleting it would remove all your files."},
        {"/data/", Kind::blocked, "'data' holds your home folder. Deleting it would remove all your files."},
        {"/data/users/alice/..", Kind::blocked, "'users' holds your home folder. Deleting it would remove all your files."},
        {"/data/users/alice", Kind::blocked, "'alice' is your home folder. Deleting it would remove all your files."},
        // Neighbours and names that merely begin alike are judged as before.
        {"/data/users/bob", Kind::safe, ""},
        {"/data/users/al", Kind::safe, ""},
        {"/data/users/alice/Downloads/a.dmg", Kind::safe, ""},
    };
    for (const auto& c : cases) {
        const SafetyChecker::SafetyLevel verdict = SafetyChecker::check(c.path);
        EXPECT_EQ(verdict.kind, c.kind) << c.path;
        EXPECT_EQ(verdict.message.toStdString(), c.message) << c.path;
    }
    EXPECT_FALSE(SafetyChecker::isCleanerSafe("/data/users"));
    EXPECT_TRUE(SafetyChecker::isCleanerSafe("/data/users/bob"));
}

// Automatic cleanup never acts in Linux's system folders nor in another user's home, wherever a
// link leads it; the user's own home and XDG base folders stay the user's wherever they lie. The
// Space Scanner's verdicts stay as they were.
TEST(SafetyChecker, CleanerRefusesLinuxSystemFoldersButNeverTheUsersOwn)
{
    // A home and a cache reached through links that lead below /var.
    QTemporaryDir system(QStringLiteral("/var/tmp/tarnby-test-XXXXXX"));
    ASSERT_TRUE(system.isValid());
    const std::string realFolder = system.path().toStdString();
    ASSERT_EQ(::mkdir((realFolder + "/alice").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((realFolder + "/cache").c_str(), 0700), 0);
    const std::string links = TestEnvironment::scratch("links");
    ASSERT_EQ(::symlink((realFolder + "/alice").c_str(), (links + "/home").c_str()), 0);
    ASSERT_EQ(::symlink((realFolder + "/cache").c_str(), (links + "/cache").c_str()), 0);

    struct Place {
        const char* variable;
        std::string value;  // empty: unset
    };
    struct Case {
        std::string path;
        bool safe;
    };
    struct Setting {
        std::vector<Place> places;
        std::vector<Case> cases;
    };
    const auto xdg = [](std::string home, std::string cache, std::string data, std::string config, std::string state) {
        return std::vector<Place>{{"HOME", std::move(home)}, {"XDG_CACHE_HOME", std::move(cache)},
                                  {"XDG_DATA_HOME", std::move(data)}, {"XDG_CONFIG_HOME", std::move(config)},
                                  {"XDG_STATE_HOME", std::move(state)}};
    };
    const Setting settings[] = {
        {xdg("/home/alice", "", "", "", ""),
         {
             {"/usr/local/lib/node_modules", false},  // npm's global folder
             {"/usr/local/lib/node_modules/npm/node_modules", false},
             {"/usr/local/bin/tool", false},
             {"/opt/app", false},
             {"/opt/app/node_modules", false},
             {"/var/lib/dpkg/status", false},
             {"/var/lib/docker", false},
             {"/var/cache/apt/archives/x.deb", false},
             {"/var/tmp/x", false},
             {"/snap/core/current", false},
             {"/srv/www/node_modules", false},
             {"/etc/nginx/cache", false},
             {"/root", false},
             {"/root/.cache/x", false},
             {"/home/bob", false},  // another user's home
             {"/home/bob/.cache/x", false},
             {"/home/alice2/x", false},
             {"/var/home/bob/x", false},
             // The user's own.
             {"/home/alice/.cache/x", true},
             {"/home/alice/Projects/node_modules", true},
             {"/home/alice/Downloads/a.iso", true},
             // The fixed lists come first; elsewhere the verdict decides as before.
             {"/private/var/folders/ab/T/x", true},
             {"/tmp/x", true},
             {"/media/usb/x", true},
             {"/rootfs/x", true},
             {"/optional/x", true},
             {"/homework/x", true},
         }},
        // A home below /var.
        {xdg("/var/home/alice", "", "", "", ""),
         {
             {"/var/home/alice/.cache/x", true},
             {"/var/home/alice/Projects/node_modules", true},
             {"/var/home/bob/x", false},
             {"/var/lib/flatpak/x", false},
         }},
        // XDG base folders in system folders are the user's; their neighbours are not.
        {xdg("/home/alice", "/var/cache/alice", "/srv/alice/data", "/opt/alice/config", "/var/lib/alice-state"),
         {
             {"/var/cache/alice/thumbnails/x", true},
             {"/srv/alice/data/Trash/files/x", true},
             {"/opt/alice/config/Code/CachedData", true},
             {"/var/lib/alice-state/logs/x", true},
             {"/var/cache/apt", false},
             {"/srv/alice/other", false},
             {"/opt/alice/configs", false},
             {"/var/lib/dpkg", false},
         }},
        // A base folder that holds the home is none (as everywhere), so it opens nothing.
        {xdg("/var/home/alice", "/var", "", "", ""),
         {
             {"/var/lib/dpkg/status", false},
             {"/var/home/alice/x", true},
         }},
        // Reached through links: where the home and cache really are is the user's, and the home's
        // own protected places stay protected there.
        {xdg(links + "/home", links + "/cache", "", "", ""),
         {
             {realFolder + "/alice/Projects/node_modules", true},
             {realFolder + "/cache/x", true},
             {realFolder + "/other/node_modules", false},
             {realFolder + "/alice", false},
             {realFolder, false},  // holds the home
             {realFolder + "/alice/.ssh/id_rsa", false},
             {realFolder + "/alice/.gnupg", false},
             {realFolder + "/alice/Library/Mail/x", false},
         }},
    };
    for (const Setting& setting : settings) {
        for (const Place& place : setting.places) {
            if (place.value.empty()) ::unsetenv(place.variable);
            else ::setenv(place.variable, place.value.c_str(), 1);
        }
        for (const Case& c : setting.cases)
            EXPECT_EQ(SafetyChecker::isCleanerSafe(c.path), c.safe) << c.path << " with HOME " << std::getenv("HOME");
    }

    // The Space Scanner stages these as before.
    for (const char* path : {"/usr/local/bin/tool", "/usr/local/lib/node_modules", "/opt/app", "/var/lib/docker"})
        EXPECT_EQ(SafetyChecker::check(path).kind, SafetyChecker::SafetyLevel::Kind::safe) << path;
    // With HOME still the linked one, its verdicts on the home's real path are the home's own.
    EXPECT_EQ(SafetyChecker::check(realFolder + "/alice/.ssh").message.toStdString(),
              "'.ssh' contains security credentials (passwords, keys, tokens). Deleting it will lock you out of services.");
    EXPECT_EQ(SafetyChecker::check(realFolder + "/alice").message.toStdString(),
              "'alice' is your home folder. Deleting it would remove all your files.");
}

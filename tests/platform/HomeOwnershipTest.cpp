// A start as root finds every folder of another user's that it would write in before it writes
// anything; a user's start names the program's stores that a run as root left as root's, with a
// command that really gives them back.
#include "foundation/Paths.h"
#include "platform/HomeOwnership.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileTest;
using TestEnvironment::writeFile;

namespace {
const char* const kXdgVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};

void makeOwned(const std::string& path, uid_t owner, mode_t mode = 0755)
{
    ASSERT_EQ(FileOperations::shared().makeFolder(path), QString());
    ::chown(path.c_str(), owner, owner);
    ::chmod(path.c_str(), mode);
}
}  // namespace

TEST(HomeOwnership, AStartAsRootIsFoundOverEveryFolderOfAnotherUserItWouldWriteIn)
{
    const uid_t nobody = nobodyUid();
    const std::string rootHome = TestEnvironment::scratch("root");
    const std::string userHome = TestEnvironment::scratch("user");
    for (const std::string& p : {userHome, userHome + "/.local", userHome + "/.local/share"}) makeOwned(p, nobody);
    ASSERT_EQ(::symlink(userHome.c_str(), (rootHome + "/link").c_str()), 0);
    // Root's own home, where one default XDG folder is another user's.
    const std::string mixedHome = TestEnvironment::scratch("mixed");
    makeOwned(mixedHome + "/.cache", nobody);

    struct Case {
        const char* what;
        std::map<std::string, std::string> environment;  // the XDG variables not named are unset
        std::string found;  // empty: the start goes on
    };
    const Case cases[] = {
        {"root's own home", {{"HOME", rootHome}}, ""},
        {"root's own home with its XDG folders set", {{"HOME", rootHome}, {"XDG_DATA_HOME", rootHome + "/data"}}, ""},
        {"a home still to be made in a folder of root's", {{"HOME", rootHome + "/new/home"}}, ""},
        {"another user's home", {{"HOME", userHome}}, userHome},
        {"another user's home through a link", {{"HOME", rootHome + "/link"}}, rootHome + "/link"},
        {"an XDG folder of another user's", {{"HOME", rootHome}, {"XDG_DATA_HOME", userHome + "/.local/share"}},
         userHome + "/.local/share"},
        // What is missing is named by the folder it would be made in, whose owner decides.
        {"an XDG folder to be made in a folder of another user's",
         {{"HOME", rootHome}, {"XDG_STATE_HOME", userHome + "/.local/state/deep"}}, userHome + "/.local"},
        {"a home to be made in a folder of another user's", {{"HOME", userHome + "/new/home"}}, userHome},
        {"a default XDG folder of another user's", {{"HOME", mixedHome}}, mixedHome + "/.cache"},
        {"an XDG folder of root's over another user's default", {{"HOME", mixedHome}, {"XDG_CACHE_HOME", rootHome + "/cache"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* variable : kXdgVariables) ::unsetenv(variable);
        for (const auto& [name, value] : c.environment) ::setenv(name.c_str(), value.c_str(), 1);
        const std::optional<HomeOwnership::Foreign> found = HomeOwnership::rootOverAnotherHome();
        EXPECT_EQ(found ? found->path : std::string(), c.found);
        if (found) {
            EXPECT_EQ(found->owner, nobody);
            // What the terminal and the dialog say: the folder as it exists, and a sudo that gives
            // root its own home whatever sudo keeps.
            const QString text = HomeOwnership::refusal(*found);
            EXPECT_TRUE(text.contains(Paths::display(c.found) + QStringLiteral(" belongs to nobody."))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("sudo -H"))) << text.toStdString();
            // The folder's own name may hold those letters (a temporary folder's random part).
            EXPECT_FALSE(QString(text).remove(Paths::display(c.found)).contains(QStringLiteral("-E"))) << text.toStdString();
        }
    }
    // Nothing is asked of a start that is not root's, over whoever's home.
    letOthersThrough(rootHome);
    ::setenv("HOME", rootHome.c_str(), 1);
    EXPECT_EQ(TestEnvironment::runUnprivileged([] { return !HomeOwnership::rootOverAnotherHome(); }), 0);
}

TEST(HomeOwnership, AUsersStartNamesTheStoresARunAsRootLeftAsRootsAndHowToGiveThemBack)
{
    const uid_t nobody = nobodyUid();
    const std::string home = TestEnvironment::scratch("user");
    letOthersThrough(home);
    makeOwned(home, nobody);
    // The settings folder is the user's, the file in it root's; the quarantine folder is root's.
    const std::string settings = home + "/.config/tarnby";
    const std::string quarantine = home + "/.Tarnby_Quarantine";
    const std::string own = home + "/.local/share/own";
    for (const std::string& p : {home + "/.config", settings, home + "/.local", home + "/.local/share", own}) makeOwned(p, nobody);
    ::chmod(writeFile(settings + "/com.tarnby.app.plist", "root's settings").c_str(), 0600);
    makeOwned(quarantine, 0, 0700);
    writeFile(quarantine + "/.manifest.json", "[]");
    ::chown(writeFile(own + "/f", "the user's").c_str(), nobody, nobody);
    const std::vector<HomeOwnership::Place> places = {
        {settings, {"com.tarnby.app.plist"}},
        {quarantine, {".manifest.json"}},
        {own, {"f"}},
        {home + "/missing", {"g"}},
    };

    const std::string command = "sudo chown -R nobody: '" + settings + "' '" + quarantine + "'";
    EXPECT_EQ(TestEnvironment::runUnprivileged([&] {
                  const bool named = HomeOwnership::leftByRoot(places) == std::vector<std::string>{settings, quarantine};
                  const QString text = HomeOwnership::reportLeftByRoot(places);
                  return named && text == HomeOwnership::kLeftByRoot.arg(Paths::display(settings + ", " + quarantine),
                                                                         Paths::display(command));
              }),
              0);
    // Root's own files are no fault of a start as root.
    EXPECT_TRUE(HomeOwnership::leftByRoot(places).empty());

    // The command named gives them back (run here as root already).
    EXPECT_EQ(std::system(command.substr(std::string("sudo ").size()).c_str()), 0);
    EXPECT_EQ(TestEnvironment::runUnprivileged([&] {
                  return HomeOwnership::leftByRoot(places).empty() && readFile(settings + "/com.tarnby.app.plist") == "root's settings";
              }),
              0);
}

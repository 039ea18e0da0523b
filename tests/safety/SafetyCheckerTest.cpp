/*
 * Checks SafetyChecker::check verdicts and SafetyChecker::isCleanerSafe answers against tables of
 * paths, each paired with an exact expected kind and, for check, the exact sentence shown to the
 * user. Paths beginning with "~" are passed to check unexpanded, so the checker itself resolves
 * them against HOME. expectVerdicts is the shared driver: it runs each case through check and
 * compares kind and message, naming the path on any mismatch. The Linux test sets HOME partway
 * through, so every check after that point judges against the new home folder.
 */
#include "foundation/SafetyChecker.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {
using Kind = SafetyChecker::SafetyLevel::Kind;

// One expected verdict; safe cases expect an empty message.
struct Case {
    std::string path;  // "~" is the test's home folder
    Kind kind;
    std::string message;
};

// Sentence tail joined after a quoted folder name, e.g. "'etc'" plus this tail gives the full
// blocked message for /etc.
const char* const macOSCritical = " is a system-critical directory. Deleting it will break macOS.";

// Turns a Kind into its name so a failed EXPECT_EQ prints readable names rather than raw enum
// values.
std::string kindName(Kind k)
{
    switch (k) {
    case Kind::safe: return "safe";
    case Kind::caution: return "caution";
    case Kind::warning: return "warning";
    case Kind::blocked: return "blocked";
    }
    // Reached only for a value outside the four enumerators, since the switch has no default.
    return "?";
}

void expectVerdicts(const std::vector<Case>& cases)
{
    // EXPECT rather than ASSERT, so every row is checked even after one fails, and each report
    // carries its path.
    for (const Case& c : cases) {
        const SafetyChecker::SafetyLevel verdict = SafetyChecker::check(c.path);
        EXPECT_EQ(kindName(verdict.kind), kindName(c.kind)) << c.path;
        EXPECT_EQ(verdict.message.toStdString(), c.message) << c.path;
    }
}
}  // namespace

// The first rule that matches decides, so a folder and a file inside it can get different
// sentences: "/Applications/Editor.app" gets the installed-application sentence while its
// Info.plist gets the /Applications/ prefix sentence.
TEST(SafetyChecker, RulesInTableOrderWithTheirSentences)
{
    // Sentence tails; each message below joins one to either a quoted name or "Files in " plus a
    // prefix.
    const std::string sip = " are protected by System Integrity Protection (SIP). They cannot be deleted.";
    const std::string credentials =
        "' contains security credentials (passwords, keys, tokens). Deleting it will lock you out of services.";
    const std::string userData = "' contains important user data. Deleting it may cause data loss. Make a backup first.";
    const std::string review = " may affect system services or applications. Review before deleting.";
    const std::string etc = std::string("'etc'") + macOSCritical;
    const std::string volumes = std::string("'Volumes'") + macOSCritical;
    const std::string keychainsFolder = std::string("'Keychains'") + macOSCritical;
    // "/var/db/x" expects the /private/var/db/ sentence, which shows /var is rewritten to
    // /private/var before matching.
    const std::string dbPrefix = "Files in /private/var/db/" + sip;
    const std::string systemPrefix = "Files in /System/" + sip;
    const std::string usrBinPrefix = "Files in /usr/bin/" + sip;
    const std::string ssh = "'.ssh" + credentials;
    const std::string homeKeychains = "'Library/Keychains" + credentials;
    const std::string iCloud = "'Library/Application Support/iCloud" + userData;
    const std::string mail = "'Library/Mail" + userData;
    const std::string containers = "'Library/Containers" + userData;
    const std::string applicationsPrefix = "Files in /Applications/" + review;
    const std::string cachesPrefix = "Files in /Library/Caches/" + review;

    // Paths are normalized before matching: "/usr//bin/./ls" becomes /usr/bin/ls and hits the
    // /usr/bin/ rule, and "~/Documents/../.ssh/./id_rsa" lands inside .ssh; "~/.sshx" staying safe
    // shows entries match whole path components only.
    expectVerdicts({
        // The long forms are put back before the tables are read.
        {"/etc", Kind::blocked, etc},
        {"/private/etc", Kind::blocked, etc},
        {"/var/db/x", Kind::blocked, dbPrefix},
        {"/tmp/x", Kind::safe, ""},
        {"/var/folders/ab/x", Kind::safe, ""},
        {"/tmp", Kind::blocked, std::string("'tmp'") + macOSCritical},
        // Key files are refused by their extension before any table, whatever the case.
        {"~/Library/Keychains/login.keychain-db", Kind::blocked,
         "This file (keychain-db) contains encryption keys or passwords. Deleting it will cause irreversible data loss."},
        {"/Users/someone/Backup.KeyChain", Kind::blocked,
         "This file (keychain) contains encryption keys or passwords. Deleting it will cause irreversible data loss."},
        {"~/Downloads/device.keybag", Kind::blocked,
         "This file (keybag) contains encryption keys or passwords. Deleting it will cause irreversible data loss."},
        {"/Volumes", Kind::blocked, volumes},
        {"/Library/Keychains", Kind::blocked, keychainsFolder},
        {"/System/Applications/Calculator.app", Kind::blocked, systemPrefix},
        {"/System/Library", Kind::blocked, systemPrefix},
        {"/usr//bin/./ls", Kind::blocked, usrBinPrefix},
        {"/Applications/Editor.app", Kind::caution,
         "'Editor.app' is an installed application. Uninstall properly to remove all associated data."},
        {"/Applications/Editor.app/Contents/Info.plist", Kind::caution, applicationsPrefix},
        {"/usr/local/bin/tool", Kind::safe, ""},
        {"/Volumes/Disk/file", Kind::safe, ""},
        // Home tables quote the table entry, not the path.
        {"~/.ssh", Kind::blocked, ssh},
        {"~/.ssh/config", Kind::blocked, ssh},
        {"~/Documents/../.ssh/./id_rsa", Kind::blocked, ssh},
        {"~/.sshx", Kind::safe, ""},
        {"~/Library/Keychains/other", Kind::blocked, homeKeychains},
        {"~/Library/Application Support/Editor/state.db", Kind::caution,
         "Application data for 'Editor'. Deleting may reset the app or cause data loss."},
        {"~/Library/Application Support/Editor", Kind::caution,
         "Application data for 'Editor'. Deleting may reset the app or cause data loss."},
        {"~/Library/Application Support/iCloud/x", Kind::warning, iCloud},
        {"~/Library/Application Support", Kind::safe, ""},
        {"~/Library/Mail/V10/x", Kind::warning, mail},
        {"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/a.pdf", Kind::warning, containers},
        {"/Library/Caches/x", Kind::caution, cachesPrefix},
        {"~/Documents/report.txt", Kind::safe, ""},
    });
}

// Linux system folders get their own sentences, and the home folder is judged from HOME as it
// stands at each call.
TEST(SafetyChecker, LinuxSystemFoldersAndTheHomeFolder)
{
    const std::string linuxCritical = " is a system-critical directory. Deleting it will break the system.";
    std::vector<Case> cases;
    // Each listed top-level folder itself is blocked with the Linux sentence quoting its bare
    // name.
    for (const std::string name : {"boot", "proc", "sys", "run", "lib", "lib32", "lib64", "libx32", "root", "home",
                                   "srv", "opt", "snap"})
        cases.push_back({"/" + name, Kind::blocked, "'" + name + "'" + linuxCritical});
    // Only these eight folders also block everything beneath them; root, home, srv, opt and snap
    // have no prefix rule, which is why "/opt/tool/cache" below is safe.
    for (const std::string prefix : {"/boot/", "/proc/", "/sys/", "/run/", "/lib/", "/lib32/", "/lib64/", "/libx32/"})
        cases.push_back({prefix + "some/file", Kind::blocked,
                         "Files in " + prefix + " belong to the operating system. They cannot be deleted."});
    expectVerdicts(cases);

    // "//./" collapses to "/", and "/etc/passwd" is reported under /private/etc/ because /etc is
    // rewritten first; "~" quotes 'home' because the test's home folder ends in a component named
    // home.
    expectVerdicts({
        {"/", Kind::blocked, "'/' is the root of the file system. Deleting it will break the system."},
        {"//./", Kind::blocked, "'/' is the root of the file system. Deleting it will break the system."},
        {"/etc/passwd", Kind::blocked, "Files in /private/etc/ belong to the operating system. They cannot be deleted."},
        // The macOS tables come first and keep their sentences.
        {"/usr", Kind::blocked, std::string("'usr'") + macOSCritical},
        // Only the listed folders themselves: other people's homes and /opt contents are judged normally.
        {"/home/someone/file", Kind::safe, ""},
        {"/opt/tool/cache", Kind::safe, ""},
        {"/srv/data", Kind::safe, ""},
        {"~", Kind::blocked, "'home' is your home folder. Deleting it would remove all your files."},
    });

    // The home folder is read on every call.
    const std::string other = TestEnvironment::scratch("alice");
    ::setenv("HOME", other.c_str(), 1);
    // A trailing slash still matches the home folder, and .gnupg is found under the new home.
    expectVerdicts({
        {other, Kind::blocked, "'alice' is your home folder. Deleting it would remove all your files."},
        {other + "/", Kind::blocked, "'alice' is your home folder. Deleting it would remove all your files."},
        {other + "/.gnupg/x", Kind::blocked,
         "'.gnupg' contains security credentials (passwords, keys, tokens). Deleting it will lock you out of services."},
    });
}

// isCleanerSafe consults its allow lists before check's verdict, so some paths check would block
// still pass, and otherwise a caution verdict passes while warning and blocked fail.
TEST(SafetyChecker, CleanerAllowListsPassWhereCheckRefuses)
{
    // Absolute form of the home folder, so the last row tests a path not written with "~".
    const std::string home = TestEnvironment::home();
    const std::pair<std::string, bool> cases[] = {
        {"/Library/Caches/x", true},
        {"~/Library/Mail/V10/x", false},
        {"/System/x", false},
        {"~/Downloads/a.dmg", true},
        {"~/Downloads", true},
        {"~/Library/Caches/com.vendor.app/blob", true},
        {"~/Library/Logs/x.log", true},
        {"~/.Trash/old", true},
        {"/private/var/folders/ab/T/x", true},
        {"/var/folders/ab/T/x", false},  // on Linux a system folder like the rest of /var
        // Allow-listed although check() would block or warn.
        {"~/Library/Caches/login.keychain-db", true},
        {"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads", true},
        {"~/Library/Containers/com.apple.mail/Data/Library/Mail Downloads/a.pdf", true},
        {"~/Library/Containers/com.docker.docker/Data/vms/0/data.raw", true},
        {"~/Library/Containers/com.docker.docker/DataX", false},
        {"~/Library/Application Support/MobileSync/Backup/0000", true},
        {"~/Library/Developer/Xcode/DerivedData/App-abc", true},
        // Otherwise the verdict decides: caution passes, warning and blocked do not.
        {"~/Library/Application Support/Editor/cache", true},
        {"~/Library/Containers/other/x", false},
        {"~/.ssh/id_rsa", false},
        {"/etc/hosts", false},
        {"/", false},
        {"~", false},
        {home + "/Library/Caches", true},
    };
    // Each failing row is reported with its path.
    for (const auto& [path, expected] : cases) EXPECT_EQ(SafetyChecker::isCleanerSafe(path), expected) << path;
}

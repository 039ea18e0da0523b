/*
 * Tests the parsing half of the helper's output format and where the privileged helper program is
 * looked for. ScanEntry::decode turns one output line into an entry, and splitLines breaks raw
 * output into those lines. AdminHelperLocator::candidates lists the places to look, in order, and
 * firstTrusted picks the first of them that isRootOwned accepts. The last test installs the helper
 * into a scratch prefix and checks that the second candidate for a program in prefix/bin is
 * exactly the file the install rule wrote.
 */
#include "foundation/Paths.h"
#include "scan/AdminHelperLocator.h"
#include "foundation/ShellRunner.h"
#include "scan/AdminHelperScript.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Entry = AdminHelperScript::ScanEntry;
}

TEST(AdminHelperScript, DecodesOneLineIntoAnEntry)
{
    // Each expected entry is given as path, name, size, isDir, parentPath, the same order as the
    // JSON keys in the first line.
    const std::pair<std::string, Entry> valid[] = {
        {R"({"path":"/a/b","name":"b","size":12,"isDir":false,"parentPath":"/a"})", {"/a/b", "b", 12, false, "/a"}},
        // Any key order, any valid escaping, extra keys ignored, the full 64-bit range.
        {R"({"isDir":true,"parentPath":"\/","size":0,"name":"caf\u00e9","path":"/caf\u00e9","x":1})",
         {"/caf\xC3\xA9", "caf\xC3\xA9", 0, true, "/"}},
        {R"({"path":"/big","name":"big","size":18446744073709551615,"isDir":false,"parentPath":"/"})",
         {"/big", "big", 18446744073709551615ull, false, "/"}},
        {R"(  {"path":"/q\"","name":"q\"","size":1,"isDir":false,"parentPath":"/"}  )", {"/q\"", "q\"", 1, false, "/"}},
    };
    for (const auto& [line, entry] : valid) {
        const auto decoded = Entry::decode(line);
        ASSERT_TRUE(decoded.has_value()) << line;
        EXPECT_EQ(*decoded, entry) << line;
    }

    // Each line here must yield nothing: sizes that are negative, fractional, quoted, null or one
    // past the 64-bit maximum, any missing or wrongly typed key, an array, text after the object,
    // a name whose bytes are not UTF-8, the completion marker the helper writes to stderr, and an
    // empty line.
    const char* const invalid[] = {
        R"({"path":"/a","name":"a","size":-1,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":1.5,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":"12","isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":18446744073709551616,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":null,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":1,"isDir":false})",
        R"({"name":"a","size":1,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","size":1,"isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","isDir":false,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":1,"parentPath":"/"})",
        R"({"path":"/a","name":"a","size":1,"isDir":"false","parentPath":"/"})",
        R"({"path":7,"name":"a","size":1,"isDir":false,"parentPath":"/"})",
        R"([{"path":"/a","name":"a","size":1,"isDir":false,"parentPath":"/"}])",
        R"({"path":"/a","name":"a","size":1,"isDir":false,"parentPath":"/"} trailing)",
        "{\"path\":\"/\xFF\",\"name\":\"\xFF\",\"size\":1,\"isDir\":false,\"parentPath\":\"/\"}",
        "__SCAN_COMPLETE__12",
        "",
    };
    for (const char* line : invalid) EXPECT_FALSE(Entry::decode(line).has_value()) << line;
}

TEST(AdminHelperScript, SplitsAtEveryKindOfLineEnd)
{
    using Lines = std::vector<std::string_view>;
    // Empty lines are dropped, so "\r\n" alone gives no lines, and a last line without a line end
    // is still returned.
    const std::pair<std::string, Lines> table[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\n\n\r\n\rb", {"a", "b"}},
        {"a\r\r\nb", {"a", "b"}},
        {"\r\n", {}},
        {"", {}},
        {"only", {"only"}},
    };
    for (const auto& [text, lines] : table) EXPECT_EQ(AdminHelperScript::splitLines(text), lines) << text;
}

TEST(AdminHelperLocator, ElevatesOnlyAHelperThatOnlyRootCanReplace)
{
    // A root-owned regular file is accepted, while a folder and a missing path are both refused.
    EXPECT_TRUE(AdminHelperLocator::isRootOwned("/usr/bin/true"));
    EXPECT_FALSE(AdminHelperLocator::isRootOwned("/usr/bin"));  // not a file
    EXPECT_FALSE(AdminHelperLocator::isRootOwned("/nonexistent/helper"));

    // Below /tmp, which everyone may write: anyone could have put it there.
    const std::string folder = TestEnvironment::scratch("bin");
    const std::string file = TestEnvironment::writeFile(folder + "/tool", "#!/bin/sh\n");
    ::chmod(file.c_str(), 0755);
    EXPECT_FALSE(AdminHelperLocator::isRootOwned(file));
    // A link is judged by what it points to.
    ASSERT_EQ(::symlink("/usr/bin/true", (folder + "/link").c_str()), 0);
    // The link itself sits in the scratch folder, but it is accepted because its target
    // /usr/bin/true is.
    EXPECT_TRUE(AdminHelperLocator::isRootOwned(folder + "/link"));
}

TEST(AdminHelperLocator, TakesTheFirstCandidateOnlyRootCanReplace)
{
    // Next to the executable, then ../libexec/tarnby, then the system folder scripts/run installs to.
    const std::string build = Paths::parentPath(TestEnvironment::adminHelper());
    // The build places the helper next to the test executables, which is why candidates(build)[0]
    // below equals the path TestEnvironment reports.
    EXPECT_TRUE(Paths::exists(Paths::join(build, "reradaz")));
    const std::string name = AdminHelperScript::helperName;
    EXPECT_EQ(AdminHelperLocator::candidates("/opt/tarnby/bin"),
              (std::vector<std::string>{"/opt/tarnby/bin/" + name, "/opt/tarnby/libexec/tarnby/" + name,
                                        "/usr/local/libexec/tarnby/" + name}));
    EXPECT_EQ(AdminHelperLocator::candidates(build)[0], TestEnvironment::adminHelper());

    // Below /tmp, which everyone may write, an executable is passed over and never run.
    const std::string planted = TestEnvironment::writeFile(TestEnvironment::scratch("bin") + "/helper", "#!/bin/sh\n");
    ::chmod(planted.c_str(), 0755);
    // Each case lists candidates in the order tried and the one expected back, or nothing when no
    // candidate qualifies.
    const struct {
        std::vector<std::string> candidates;
        std::optional<std::string> found;
    } cases[] = {
        {{planted, "/usr/bin/true", "/usr/bin/false"}, "/usr/bin/true"},
        {{"/nonexistent/helper", "/etc/passwd", "/usr/bin/false"}, "/usr/bin/false"},  // missing, not executable
        {{"/usr/bin/true", "/usr/bin/false"}, "/usr/bin/true"},
        {{planted}, std::nullopt},
        {{}, std::nullopt},
    };
    // An empty list and a list whose only entry is refused both give nullopt rather than a
    // fallback path.
    for (const auto& c : cases) EXPECT_EQ(AdminHelperLocator::firstTrusted(c.candidates), c.found) << c.candidates.size();
}

TEST(AdminHelperLocator, TheInstallRulePutsTheHelperWhereItIsLookedFor)
{
    const std::string prefix = TestEnvironment::scratch("prefix");
    // Installs just the admin-helper component into a scratch prefix, so the check below sees only
    // what that rule installs.
    ShellRunner::execute(TARNBY_CMAKE, {"--install", TestEnvironment::buildDir(), "--component", "admin-helper", "--prefix", prefix});
    // Where a program installed in <prefix>/bin looks second; /usr/local's is the third place.
    const std::string installed = AdminHelperLocator::candidates(prefix + "/bin")[1];
    struct stat st;
    ASSERT_EQ(::stat(installed.c_str(), &st), 0) << installed;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // Masking with 07777 keeps the setuid, setgid and sticky bits, so the installed file must have
    // none of them and be exactly rwxr-xr-x.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}

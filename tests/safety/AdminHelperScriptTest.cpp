#include "foundation/Paths.h"
#include "scan/AdminHelperLocator.h"
#include "scan/AdminHelperScript.h"
#include "support/LogCapture.h"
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
    EXPECT_TRUE(AdminHelperLocator::isRootOwned(folder + "/link"));
}

TEST(AdminHelperLocator, FindsTheHelperNextToTheExecutableOrInLibexec)
{
    // The build puts the helper next to the program.
    const std::string build = Paths::parentPath(TARNBY_ADMIN_HELPER);
    EXPECT_TRUE(Paths::exists(Paths::join(build, "reradaz")));
    const auto built = AdminHelperLocator::locate(build);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->path, TARNBY_ADMIN_HELPER);

    const std::string prefix = TestEnvironment::scratch("prefix");
    ::mkdir((prefix + "/bin").c_str(), 0755);
    EXPECT_FALSE(AdminHelperLocator::locate(prefix + "/bin").has_value());

    const std::string installed = prefix + "/libexec/tarnby/" + AdminHelperScript::helperName;
    TestEnvironment::writeFile(installed, "");
    ::chmod(installed.c_str(), 0755);
    LogCapture log;
    const auto found = AdminHelperLocator::locate(prefix + "/bin");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, installed);
    EXPECT_FALSE(found->elevate);
    bool logged = false;
    for (const LogCapture::Line& line : log.lines())
        logged |= line.category == "com.tarnby.app.scanner" && line.level == QtWarningMsg &&
                  line.message.contains(QString::fromStdString(installed));
    EXPECT_TRUE(logged);
}

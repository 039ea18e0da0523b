// The administrator helper program, run for real on fixture folders.
#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "scan/AdminHelperScript.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Entry = AdminHelperScript::ScanEntry;

const std::string helper = TestEnvironment::adminHelper();

// Runs the built helper directly; a null stopper lets it run until it exits by itself.
ShellRunner::Exit runHelper(const std::vector<std::string>& arguments, ShellRunner::Stopper* stopper = nullptr)
{
    return ShellRunner::execute(helper, arguments, stopper);
}

// Decodes every output line; a line that fails is recorded as a non-fatal failure and left out, so
// the other checks still run.
std::vector<Entry> entries(const std::string& out)
{
    std::vector<Entry> list;
    for (std::string_view line : AdminHelperScript::splitLines(out)) {
        const auto entry = Entry::decode(line);
        EXPECT_TRUE(entry.has_value()) << line;
        if (entry) list.push_back(*entry);
    }
    return list;
}

// Returns a pointer into the list, which is only valid while the list is not changed.
const Entry* find(const std::vector<Entry>& list, const std::string& path)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.path == path; });
    return it == list.end() ? nullptr : &*it;
}

// Turns the pointer from find into a position by subtracting the start of the list; callers use it
// only for paths they have already checked are present.
size_t indexOf(const std::vector<Entry>& list, const std::string& path) { return size_t(find(list, path) - list.data()); }

// Byte-exact names (QFile would turn bytes that are not UTF-8 into other characters).
void createFile(const std::string& path, const std::string& contents)
{
    // Raw open and write keep every byte of the name, including ones that are not UTF-8.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
    ::close(fd);
}

void symlinkTo(const std::string& target, const std::string& link) { ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0); }
}  // namespace

TEST(AdminHelper, ListsFilesFoldersAndLinksWithTheirOwnSize)
{
    const std::string root = TestEnvironment::scratch("tree");
    TestEnvironment::writeFile(root + "/a.txt", "hello");
    TestEnvironment::writeFile(root + "/sub/b.bin", std::string(1000, 'b'));
    ::mkdir((root + "/empty").c_str(), 0755);
    // The links get relative targets, so the size expected for each is the length of that target
    // text: 9 for "sub/b.bin", 18 for "missing-target-xyz" and 3 for "sub".
    symlinkTo("sub/b.bin", root + "/link");
    symlinkTo("missing-target-xyz", root + "/dangling");
    symlinkTo("sub", root + "/dirlink");
    ::mkfifo((root + "/pipe").c_str(), 0644);  // neither file nor folder: not listed

    const ShellRunner::Exit exit = runHelper({root});
    EXPECT_EQ(exit.status, 0);
    // The count in the marker is the number of entries printed: the root, a.txt, sub, b.bin, empty
    // and the three links make 8, and the pipe adds nothing.
    EXPECT_EQ(exit.err, "__SCAN_COMPLETE__8\n");

    const std::vector<Entry> list = entries(exit.out);
    const std::set<std::string> rootKeys{"path", "name", "size", "isDir", "parentPath"};
    // Every line must carry exactly these five keys, no more and no fewer.
    for (std::string_view line : AdminHelperScript::splitLines(exit.out)) {
        const nlohmann::json object = nlohmann::json::parse(line);
        std::set<std::string> keys;
        for (const auto& [key, value] : object.items()) keys.insert(key);
        EXPECT_EQ(keys, rootKeys) << line;
    }

    // The root's own parentPath is the scratch path cut at its last '/'.
    const std::string parent = root.substr(0, root.rfind('/'));
    // Folders report size 0, and links are never followed: dirlink is listed as a non-folder and
    // nothing below it appears.
    const Entry expected[] = {
        {root, "tree", 0, true, parent},
        {root + "/a.txt", "a.txt", 5, false, root},
        {root + "/sub", "sub", 0, true, root},
        {root + "/sub/b.bin", "b.bin", 1000, false, root + "/sub"},
        {root + "/empty", "empty", 0, true, root},
        {root + "/link", "link", 9, false, root},
        {root + "/dangling", "dangling", 18, false, root},
        {root + "/dirlink", "dirlink", 3, false, root},
    };
    ASSERT_EQ(list.size(), std::size(expected));
    for (const Entry& e : expected) {
        const Entry* got = find(list, e.path);
        ASSERT_NE(got, nullptr) << e.path;
        EXPECT_EQ(*got, e) << e.path;
    }
    // The root comes first and a folder comes before what it contains.
    EXPECT_EQ(list.front().path, root);
    EXPECT_LT(indexOf(list, root + "/sub"), indexOf(list, root + "/sub/b.bin"));
}

TEST(AdminHelper, CommandLineAndExitStatuses)
{
    // With no argument the helper exits 2, prints its usage line on stderr and prints nothing on
    // stdout.
    const ShellRunner::Exit usage = runHelper({});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "Usage: helper <path>\n");

    // A root that does not exist is not an error: the helper exits 0 with no entries and a count
    // of 0.
    const ShellRunner::Exit missing = runHelper({TestEnvironment::scratch("m") + "/does-not-exist"});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "__SCAN_COMPLETE__0\n");

    // An empty path argument gives exit status 1 and no entries.
    const ShellRunner::Exit empty = runHelper({""});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "");

    // A file as the root is its one entry; further arguments are ignored.
    const std::string file = TestEnvironment::writeFile(TestEnvironment::scratch("f") + "/only.dat", "12345678");
    const ShellRunner::Exit single = runHelper({file, "ignored"});
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.err, "__SCAN_COMPLETE__1\n");
    EXPECT_EQ(entries(single.out), (std::vector<Entry>{{file, "only.dat", 8, false, Paths::parentPath(file)}}));

}

TEST(AdminHelper, NamesThatNeedEscapingOrAreNotUtf8)
{
    const std::string root = TestEnvironment::scratch("names");
    // The name holds a quote, a backslash, a newline, a tab and a valid two-byte UTF-8 character,
    // so all of them must be escaped in the JSON and decoded back exactly.
    const std::string odd = "quote\" back\\slash\nnewline\ttab \xC3\xA9";
    createFile(root + "/" + odd, "x");
    createFile(root + "/bad\xFF", "x");
    ::mkdir((root + "/baddir\xFE").c_str(), 0755);
    createFile(root + "/baddir\xFE/inside", "x");

    const ShellRunner::Exit exit = runHelper({root});
    EXPECT_EQ(exit.status, 0);
    // Only the root and the odd-named file are listed; the three skipped entries are bad\xFF,
    // baddir\xFE and the file inside it, so the folder with the bad name is still walked and its
    // contents are counted, but they are not listed.
    EXPECT_EQ(exit.err, "__SCAN_COMPLETE__2 skipped=3\n");
    const std::vector<Entry> list = entries(exit.out);
    ASSERT_EQ(list.size(), 2u);
    ASSERT_NE(find(list, root + "/" + odd), nullptr);
    EXPECT_EQ(find(list, root + "/" + odd)->name, odd);
}

TEST(AdminHelper, WalksPastThePathLengthLimit)
{
    const std::string root = TestEnvironment::scratch("deep");
    const std::string name(200, 'd');
    // With a PATH_MAX of 4096 this gives 4096/200 + 5 = 25 levels of 201 bytes each, more than
    // 5000 bytes in all, well past the limit.
    const int levels = PATH_MAX / 200 + 5;
    // The chain is built through descriptors with mkdirat and openat, because a full path this
    // long would be refused.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(file, "abc", 3), 3);
    ::close(file);
    ::close(fd);

    const ShellRunner::Exit exit = runHelper({root});
    EXPECT_EQ(exit.status, 0);
    // Expected entries are the root, one per level and bottom.txt, which is levels + 2.
    EXPECT_EQ(exit.err, "__SCAN_COMPLETE__" + std::to_string(levels + 2) + "\n");
    std::string deepest = root;
    for (int i = 0; i < levels; ++i) deepest += "/" + name;
    ASSERT_GT(deepest.size(), size_t(PATH_MAX));
    const std::vector<Entry> list = entries(exit.out);
    const Entry* bottom = find(list, deepest + "/bottom.txt");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(*bottom, (Entry{deepest + "/bottom.txt", "bottom.txt", 3, false, deepest}));

    // Full paths are too long to remove; take the chain apart from the top.
    fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // chain[i] is the folder at depth i, with chain[0] as the root, so each level can be removed
    // relative to its parent without a long path.
    std::vector<int> chain{fd};
    for (int i = 0; i < levels; ++i) chain.push_back(::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ::unlinkat(chain.back(), "bottom.txt", 0);
    // The deepest level goes first, because a folder can only be removed once it is empty; each
    // descriptor is closed before its folder is removed.
    for (int i = levels; i > 0; --i) {
        ::close(chain[i]);
        ::unlinkat(chain[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
}

TEST(AdminHelper, AnUnreadableFolderIsListedButNotEntered)
{
    // Run as "nobody": root reads every folder.
    const std::string root = TestEnvironment::scratch("perm");
    const std::string results = TestEnvironment::scratch("results");
    // Every ancestor up to /tmp is opened to 0755 so that the unprivileged user can reach the tree
    // at all.
    for (std::string path = root; path.size() > 1 && path != "/tmp"; path = Paths::parentPath(path))
        ::chmod(path.c_str(), 0755);
    ::chmod(results.c_str(), 0777);
    TestEnvironment::writeFile(root + "/open/visible.txt", "12");
    TestEnvironment::writeFile(root + "/locked/secret.txt", "1234");
    ::chmod((root + "/open").c_str(), 0755);
    ::chmod((root + "/locked").c_str(), 0700);
    const std::string copy = root + "/helper";
    // The helper is copied into the tree so that the unprivileged user can reach and run it.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(helper), QString::fromStdString(copy)));
    ::chmod(copy.c_str(), 0755);

    // The child cannot hand its output back directly, so it writes stdout and stderr to files; it
    // returns false if those files cannot be opened or the helper exits nonzero.
    const int status = TestEnvironment::runUnprivileged([&] {
        const ShellRunner::Exit exit = ShellRunner::execute(copy, {root});
        QFile out(QString::fromStdString(results + "/out"));
        QFile err(QString::fromStdString(results + "/err"));
        if (!out.open(QIODevice::WriteOnly) || !err.open(QIODevice::WriteOnly)) return false;
        out.write(exit.out.data(), qint64(exit.out.size()));
        err.write(exit.err.data(), qint64(exit.err.size()));
        return exit.status == 0;
    });
    EXPECT_EQ(status, 0);

    QFile out(QString::fromStdString(results + "/out"));
    QFile err(QString::fromStdString(results + "/err"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    const std::vector<Entry> list = entries(out.readAll().toStdString());
    // The five entries are the root, open, visible.txt, locked and helper; the folder that could
    // not be read adds no skipped count.
    EXPECT_EQ(err.readAll().toStdString(), "__SCAN_COMPLETE__5\n");
    ASSERT_NE(find(list, root + "/locked"), nullptr);
    EXPECT_TRUE(find(list, root + "/locked")->isDir);
    EXPECT_EQ(find(list, root + "/locked/secret.txt"), nullptr);
    EXPECT_NE(find(list, root + "/open/visible.txt"), nullptr);
    EXPECT_NE(find(list, root + "/helper"), nullptr);
}

TEST(AdminHelper, EndsWhenItsOutputIsClosed)
{
    const std::string root = TestEnvironment::scratch("many");
    // Three thousand entries with long names make far more output than a pipe holds, so the helper
    // is still writing when head exits.
    for (int i = 0; i < 3000; ++i) createFile(root + "/file-with-a-longer-name-" + std::to_string(i), "");

    // The reader goes away after a few lines. SIGPIPE is ignored on the helper's way in, as a parent
    // may leave it; the helper must end all the same and never report a completed walk.
    const std::string script =
        "{ trap '' PIPE; \"$0\" \"$1\"; echo \"status $?\" >&2; } | head -n 2";
    // Also walks "/", whose very large tree would take a long time if the helper did not stop once
    // its reader was gone.
    for (const std::string& walked : {root, std::string("/")}) {
        const ShellRunner::Exit exit = ShellRunner::execute("/bin/sh", {"-c", script, helper, walked});
        EXPECT_EQ(exit.status, 0);
        EXPECT_EQ(exit.err.find("__SCAN_COMPLETE__"), std::string::npos) << walked;
        EXPECT_NE(exit.err.find("status "), std::string::npos) << walked;
        // The status line must be there and must not be 0, so the helper has to report failure
        // once its output is closed.
        EXPECT_EQ(exit.err.find("status 0"), std::string::npos) << walked;

        const std::vector<Entry> top = entries(exit.out);
        ASSERT_EQ(top.size(), 2u) << walked;
        // The first line is always the root itself, as a folder of size 0, and the second is a
        // direct child whose path is the root joined with its name.
        EXPECT_EQ(top[0], (Entry{walked, Paths::lastComponent(walked), 0, true, Paths::parentPath(walked)}));
        EXPECT_EQ(top[1].parentPath, walked);
        EXPECT_EQ(top[1].path, Paths::join(walked, top[1].name));
    }
}

// The administrator scan: the parse of the helper's lines into a new or an existing tree, and the
// scan's steps, errors and logs through a fake administrator runner and the real helper.
#include "support/ScanFixtures.h"

#include "foundation/Clock.h"
#include "scan/DiskScanner.h"
#include "scan/PrivilegedScanner.h"
#include "support/FakeAdminRunner.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using Error = PrivilegedScanner::AdminScanError;

namespace {
// Log categories of the scan messages and of the scan rate line.
const QString kScanner = QStringLiteral("com.tarnby.app.scanner");
const QString kPerf = QStringLiteral("com.tarnby.app.performance");

// The terminator follows every line, the last included, so each line-end style can be fed to the
// parser as a whole.
std::string joined(const std::vector<std::string>& lines, const std::string& end)
{
    std::string out;
    for (const std::string& l : lines) out += l + end;
    return out;
}

// The helper's output for a root /Library with a folder A holding B and a file.
const std::vector<std::string> kLibrary = {
    helperLine("/Library", 0, true, "/"),
    helperLine("/Library/A", 0, true, "/Library"),
    helperLine("/Library/A/B", 0, true, "/Library/A"),
    helperLine("/Library/A/B/f", 70, false, "/Library/A/B"),
    helperLine("/Library/A/g", 30, false, "/Library/A"),
    helperLine("/Library/big", 500, false, "/Library"),
};

PrivilegedScanner::Parsed parse(std::string_view output, const std::string& rootPath,
                                std::optional<FileNode> existing = std::nullopt)
{
    // A null result fails the test; a placeholder root with added = -1 lets later checks fail
    // instead of crashing.
    auto parsed = PrivilegedScanner::parseOutput(output, rootPath, existing);
    EXPECT_TRUE(parsed);
    return parsed ? *parsed : PrivilegedScanner::Parsed{FileNode::create("x", "x", true, 0), -1};
}

struct Ended {
    std::optional<PrivilegedScanner::Outcome> outcome;
    PrivilegedScanner::CompletionHandler handler()
    {
        // Captures `this`, so the Ended must outlive the scan that will call the handler.
        return [this](PrivilegedScanner::Outcome o) { outcome = std::move(o); };
    }
    bool wait() { return TestEnvironment::waitUntil([this] { return outcome.has_value(); }); }
};

class AdminScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock makes the logged durations depend only on advance() calls.
        Clock::setShared(&clock);
        // Every scan runs this fixed path until a test replaces the locator.
        scanner.setHelperLocator([] { return std::string("/opt/tarnby/helper"); });
    }
    ManualClock clock;
    // Declared before `scanner`, so the fake runner is installed before the scanner is
    // constructed.
    FakeAdminRunner& runner = FakeAdminRunner::install();
    PrivilegedScanner scanner;
};
}  // namespace

TEST(AdminScanParse, AnyLineEndGivesTheSameNewTree)
{
    // dump lists nodes largest first, with folders ending in "/". A = B/f 70 + g 30 = 100, so it
    // comes after big at 500.
    const std::string lf = dump(parse(joined(kLibrary, "\n"), "/Library").root);
    EXPECT_EQ(lf, "/Library/big 500\n"
                  "/Library/A/ 100\n"
                  "/Library/A/B/ 70\n"
                  "/Library/A/B/f 70\n"
                  "/Library/A/g 30\n");
    EXPECT_EQ(dump(parse(joined(kLibrary, "\r"), "/Library").root), lf);
    EXPECT_EQ(dump(parse(joined(kLibrary, "\r\n"), "/Library").root), lf);

    const auto parsed = parse(joined(kLibrary, "\r\n"), "/Library");
    EXPECT_EQ(parsed.added, 5);  // the root's own line is passed over
    EXPECT_EQ(parsed.root.path(), "/Library");
    EXPECT_EQ(parsed.root.name(), "Library");
    // 500 + 100 = 600; the three files are f, g and big.
    EXPECT_EQ(parsed.root.size(), 600u);
    EXPECT_EQ(parsed.root.fileCount(), 3);
    EXPECT_FALSE(parsed.root.parent());
}

TEST(AdminScanParse, LinesThatAreNotEntriesAreSkipped)
{
    const std::vector<std::string> lines = {
        helperLine("/r/ok", 5, false, "/r"),
        R"({"path":"/r/neg","name":"neg","size":-1,"isDir":false,"parentPath":"/r"})",
        R"({"path":"/r/frac","name":"frac","size":1.5,"isDir":false,"parentPath":"/r"})",
        R"({"path":"/r/text","name":"text","size":"5","isDir":false,"parentPath":"/r"})",
        R"({"path":"/r/noparent","name":"noparent","size":5,"isDir":false})",
        "not json at all",
        "__SCAN_COMPLETE__",
        "[1,2]",
    };
    // Only /r/ok survives. A negative, fractional or text size, a missing parentPath, non-JSON,
    // the completion marker and a JSON array are each skipped.
    const auto parsed = parse(joined(lines, "\n"), "/r");
    EXPECT_EQ(dump(parsed.root), "/r/ok 5\n");
    EXPECT_EQ(parsed.added, 1);
}

TEST(AdminScanParse, AnExistingTreeGetsOnlyWhatItLacks)
{
    FileNode root = FileNode::create("Library", "/Library", true, 0);
    FileNode a = root.addChild("A", true, 0);
    a.addChild("g", false, 999);  // the tree's own size wins over the line's
    root.recalculateSize();
    root.sortBySize();
    const size_t nodesBefore = root.tree().nodeCount();

    // A and A/g already exist and are skipped; only B, B/f and big are added to the given tree.
    const auto parsed = parse(joined(kLibrary, "\n"), "/Library", root);
    EXPECT_EQ(parsed.root, root);
    EXPECT_EQ(parsed.added, 3);  // B, B/f and big
    EXPECT_EQ(root.tree().nodeCount(), nodesBefore + 3);
    // A = 999 + 70 = 1069, and g now sorts before B because 999 > 70.
    EXPECT_EQ(dump(root), "/Library/A/ 1069\n"
                          "/Library/A/g 999\n"
                          "/Library/A/B/ 70\n"
                          "/Library/A/B/f 70\n"
                          "/Library/big 500\n");
    // The new B is attached under the existing A node, not a copy of it.
    EXPECT_EQ(childNamed(a, "B").parent(), a);

    // The same output again adds nothing: every path is there now (folders and files).
    EXPECT_EQ(parse(joined(kLibrary, "\n"), "/Library", root).added, 0);
    EXPECT_EQ(root.tree().nodeCount(), nodesBefore + 3);
}

TEST(AdminScanParse, AMissingParentIsMadeUp)
{
    const std::vector<std::string> lines = {
        helperLine("/r/a", 0, true, "/r"),
        helperLine("/r/a/hidden/x", 7, false, "/r/a/hidden"),  // its parent's line never came
        helperLine("/r/a/hidden/y", 3, false, "/r/a/hidden"),  // the made-up folder is found again
        helperLine("/far/away/z", 100, false, "/far/away"),    // neither parent nor grandparent known
    };
    // /r/a/hidden is made up for x and found again for y, so both hang under one folder: 7 + 3 =
    // 10.
    const auto parsed = parse(joined(lines, "\n"), "/r");
    EXPECT_EQ(dump(parsed.root), "/r/a/ 10\n"
                                 "/r/a/hidden/ 10\n"
                                 "/r/a/hidden/x 7\n"
                                 "/r/a/hidden/y 3\n");
    EXPECT_EQ(parsed.added, 4);  // the lines' nodes; the made-up folders are not counted
    // The folder made for /far/away stays outside the tree.
    const auto far = parsed.root.tree().folderAtPath("/far/away");
    ASSERT_TRUE(far);
    EXPECT_FALSE(far->parent());
    EXPECT_EQ(far->children().size(), 1u);
}

TEST(AdminScanParse, AnEmptyOutputReturnsTheRootResummed)
{
    // With rootPath "/" and no lines, a fresh empty root named "/" comes back.
    const auto fresh = parse("", "/");
    EXPECT_EQ(fresh.added, 0);
    EXPECT_EQ(fresh.root.name(), "/");
    EXPECT_EQ(fresh.root.size(), 0u);
    EXPECT_TRUE(fresh.root.children().empty());

    FileNode root = FileNode::create("r", "/r", true, 0);
    root.addChild("small", false, 1);
    root.addChild("large", false, 9);
    // Line ends alone add nothing, yet the given root is resummed to 1 + 9 = 10 and re-sorted so
    // "large" comes first.
    const auto same = parse("\n\r\n", "/r", root);
    EXPECT_EQ(same.added, 0);
    EXPECT_EQ(root.size(), 10u);
    EXPECT_EQ(root.children().toVector()[0].name(), "large");
}

TEST(AdminScanParse, ACancelStopsBeforeTheNextLine)
{
    FileNode root = FileNode::create("Library", "/Library", true, 0);
    int asked = 0;
    // The callback is asked before each line and says stop on the fourth ask, so three lines are
    // read: the root's line (passed over), A and B.
    const auto parsed = PrivilegedScanner::parseOutput(joined(kLibrary, "\n"), "/Library", root,
                                                       [&] { return ++asked > 3; });
    EXPECT_FALSE(parsed);
    EXPECT_EQ(asked, 4);
    // The lines before the stop are in the tree given.
    EXPECT_TRUE(root.tree().folderAtPath("/Library/A/B"));
    // Three nodes: Library, A and B.
    EXPECT_EQ(root.tree().nodeCount(), 3u);
}

TEST_F(AdminScan, RunsTheHelperAndReportsItsSteps)
{
    LogCapture logs;
    QStringList labels;
    // Keeps each distinct progress label in order, dropping repeats from consecutive changed
    // signals.
    QObject::connect(&scanner, &PrivilegedScanner::changed, [&] {
        if (labels.isEmpty() || labels.back() != scanner.progress()) labels << scanner.progress();
    });
    runner.succeed(joined(kLibrary, "\r"));
    Ended ended;
    scanner.scanAsAdmin("/Library", std::nullopt, ended.handler());
    EXPECT_TRUE(scanner.isRunning());
    // 2.5 s makes the logs exact: 5 files in 2.5 s gives 2 files/s.
    clock.advance(2.5);
    ASSERT_TRUE(ended.wait());

    ASSERT_TRUE(ended.outcome->root);
    EXPECT_FALSE(ended.outcome->error || ended.outcome->otherError);
    EXPECT_EQ(ended.outcome->root->size(), 600u);
    EXPECT_FALSE(scanner.isRunning());
    // filesFound equals the parse's added count, the root's own line excluded.
    EXPECT_EQ(scanner.filesFound(), 5);
    EXPECT_EQ(labels, (QStringList{"Preparing admin scan...", "Compiling scanner...",
                                   "Requesting administrator privileges...", "Building file tree..."}));
    EXPECT_EQ(scanner.progress(), QStringLiteral("Building file tree..."));
    ASSERT_EQ(runner.calls().size(), 1u);
    EXPECT_EQ(runner.calls()[0].executable, "/opt/tarnby/helper");
    EXPECT_EQ(runner.calls()[0].arguments, std::vector<std::string>{"/Library"});
    EXPECT_EQ(logs.messages(kScanner), (QStringList{"Admin scan started: /Library", "Admin scan complete: 5 files, 2.5s"}));
    EXPECT_EQ(logs.messages(kPerf), QStringList{"Admin scan rate: 2 files/s"});
}

TEST_F(AdminScan, ASecondScanWhileOneRunsChangesNothing)
{
    runner.succeed(joined(kLibrary, "\n"));
    Ended first, second;
    scanner.scanAsAdmin("/Library", std::nullopt, first.handler());
    const QString label = scanner.progress();
    // The second call is answered later with alreadyRunning and leaves the label, the count and
    // the running scan unchanged.
    scanner.scanAsAdmin("/Other", std::nullopt, second.handler());
    EXPECT_FALSE(second.outcome);  // never answered before the call returns
    EXPECT_EQ(scanner.progress(), label);
    EXPECT_EQ(scanner.filesFound(), 0);
    EXPECT_TRUE(scanner.isRunning());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.outcome->error, Error::alreadyRunning());
    EXPECT_EQ(second.outcome->error->description(), QStringLiteral("Admin scan is already running."));
    ASSERT_TRUE(first.wait());
    EXPECT_TRUE(first.outcome->root);
    // Only the first scan reached the runner.
    EXPECT_EQ(runner.calls().size(), 1u);
}

TEST_F(AdminScan, ATreeOfAnotherRootIsNotMergedInto)
{
    FileNode other = FileNode::create("Volumes", "/Volumes/A", true, 0);
    other.addChild("Library", true, 0);  // the same path as the scanned root's, in another volume's tree
    const size_t nodes = other.tree().nodeCount();
    runner.succeed(joined(kLibrary, "\n"));
    Ended ended;
    scanner.scanAsAdmin("/Library", other, ended.handler());
    ASSERT_TRUE(ended.wait());
    ASSERT_TRUE(ended.outcome->root);
    // The given tree's root is /Volumes/A, not /Library, so the outcome is a new tree and `other`
    // is left as it was.
    EXPECT_NE(ended.outcome->root->sharedTree(), other.sharedTree());
    EXPECT_EQ(ended.outcome->root->path(), "/Library");
    EXPECT_EQ(other.tree().nodeCount(), nodes);

    // The same root, spelled with a trailing "/", is merged into.
    FileNode same = FileNode::create("Library", "/Library", true, 0);
    runner.succeed(joined(kLibrary, "\n"));
    Ended again;
    // "/Library/" matches "/Library" once the trailing "/" is set aside, so the lines merge into
    // `same`, giving 600.
    scanner.scanAsAdmin("/Library/", same, again.handler());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.outcome->root, same);
    EXPECT_EQ(same.size(), 600u);
}

TEST_F(AdminScan, FailuresAndTheirTexts)
{
    // Each case sets up a failure, then checks the error, its text, whether the runner was called
    // and the error-level scanner lines.
    struct Case {
        std::function<void()> arrange;
        Error error;
        QString description;
        QString errorLog;  // the one line logged at the error level, if any
    };
    const Case cases[] = {
        {[&] { runner.dismiss(); }, Error::userCancelled(), "Administrator authentication was cancelled.", {}},
        {[&] { runner.fail("helper broke"); }, Error::scriptFailed("helper broke"), "Admin scan failed: helper broke",
         "Admin scan failed: helper broke"},
        // No helper only root can replace: nothing is run, the way out is the silent one.
        {[&] { scanner.setHelperLocator([] { return std::nullopt; }); }, Error::compileFailed(),
         "Failed to compile the scanner helper.",
         "Administrator scan unavailable: the helper is not installed in a folder only root can write"},
    };
    for (const Case& c : cases) {
        LogCapture logs;
        c.arrange();
        const size_t calls = runner.calls().size();
        Ended ended;
        scanner.scanAsAdmin("/Library", std::nullopt, ended.handler());
        ASSERT_TRUE(ended.wait());
        EXPECT_FALSE(ended.outcome->root);
        EXPECT_EQ(ended.outcome->error, c.error);
        EXPECT_EQ(ended.outcome->error->description(), c.description);
        EXPECT_FALSE(scanner.isRunning());
        // compileFailed comes from finding no helper, so nothing is run.
        EXPECT_EQ(runner.calls().size(), calls + (c.error == Error::compileFailed() ? 0 : 1));
        QStringList errors;
        for (const LogCapture::Line& l : logs.lines())
            if (l.level == QtCriticalMsg && l.category == kScanner) errors << l.message;
        // A dismissed authentication logs nothing at the error level.
        EXPECT_EQ(errors, c.errorLog.isEmpty() ? QStringList() : QStringList{c.errorLog}) << c.description.toStdString();
    }
    // The cancelled error comes from no case above, so its text is checked directly.
    EXPECT_EQ(Error::cancelled().description(), QStringLiteral("Admin scan was cancelled."));
}

TEST_F(AdminScan, ACancelAfterTheRunEndsAsCancelledAndIsLogged)
{
    LogCapture logs;
    FileNode root = FileNode::create("Library", "/Library", true, 0);
    runner.succeed(joined(kLibrary, "\n"));
    Ended ended;
    scanner.scanAsAdmin("/Library", root, ended.handler());
    // The given root gets no children, and the end is a warning, not an error.
    scanner.cancel();  // before the helper's output reaches the main thread
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(ended.outcome->error, Error::cancelled());
    EXPECT_TRUE(root.children().empty());
    EXPECT_FALSE(scanner.isRunning());
    const auto cancelled = std::find_if(logs.lines().begin(), logs.lines().end(),
                                        [](const LogCapture::Line& l) { return l.message == "Admin scan cancelled"; });
    ASSERT_NE(cancelled, logs.lines().end());
    EXPECT_EQ(cancelled->level, QtWarningMsg);

    // The flag is cleared by the next scan.
    runner.succeed(joined(kLibrary, "\n"));
    Ended next;
    scanner.scanAsAdmin("/Library", root, next.handler());
    ASSERT_TRUE(next.wait());
    EXPECT_EQ(next.outcome->root, root);
}

TEST_F(AdminScan, CancelStopsARunningHelper)
{
    // A helper that would write forever: only closing its output ends it.
    scanner.setHelperLocator([] { return std::string("/usr/bin/yes"); });
    // The located program is really run, so the wait can only end if cancel stops it.
    runner.runForReal();
    Ended ended;
    scanner.scanAsAdmin("/Library", std::nullopt, ended.handler());
    scanner.cancel();
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(ended.outcome->error, Error::cancelled());
}

TEST_F(AdminScan, TheRealHelperFillsWhatTheWalkAlreadyHasWithNothing)
{
    // Drops the manual clock from SetUp, since this run takes real time.
    Clock::setShared(nullptr);
    // Five entries (a, b, c, d, e) with 40 + 2 + 100 = 142 bytes of files.
    const std::string root = makeTree(TestEnvironment::scratch("real"), {{"a/b/c", 40}, {"a/d", 2}, {"e", 100}});
    scanner.setHelperLocator([] { return TestEnvironment::adminHelper(); });
    runner.runForReal();

    Ended fresh;
    scanner.scanAsAdmin(root, std::nullopt, fresh.handler());
    ASSERT_TRUE(fresh.wait());
    ASSERT_TRUE(fresh.outcome->root) << (fresh.outcome->error ? fresh.outcome->error->description().toStdString() : "");
    EXPECT_EQ(scanner.filesFound(), 5);

    DiskScanner walk;
    const FileNode walked = *walk.scanAndWait(root).root;
    // The helper's tree dumps the same as the walk's tree of the same folder.
    EXPECT_EQ(dump(*fresh.outcome->root), dump(walked));

    Ended merged;
    // Every path is already in the walked tree, so nothing is added and its size stays 142.
    scanner.scanAsAdmin(root, walked, merged.handler());
    ASSERT_TRUE(merged.wait());
    EXPECT_EQ(merged.outcome->root, walked);
    EXPECT_EQ(scanner.filesFound(), 0);
    EXPECT_EQ(walked.size(), 142u);
}

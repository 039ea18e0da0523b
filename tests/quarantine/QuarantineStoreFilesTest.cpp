// Store files the quarantine did not write: a FIFO in place of the manifest or the journal, a
// manifest left as root's by a run as root, and sizes that add up past 2^64. None may stop the
// store from starting or give a wrong total.
#include "QuarantineTestSupport.h"

#include "foundation/Clock.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuarantineTest;

namespace {
bool isFifo(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
}  // namespace

TEST(QuarantineStoreFiles, AFifoForTheManifestOrJournalIsUnreadableAndKept)
{
    // The manifest: set aside, as any unreadable manifest is.
    const std::string store = TestEnvironment::scratch("store");
    const std::string manifest = store + "/" + QuarantineManifest::kFileName;
    makeFifo(manifest);
    LogCapture log;
    EXPECT_TRUE(returnsWithoutAWriter(manifest, [&] {
        QuarantineService service(store);
        waitLoaded(service);
        EXPECT_TRUE(service.items().empty());
    }));
    // The reader's own reason, as the other stores give it.
    EXPECT_TRUE(log.contains(QStringLiteral("com.tarnby.app.delete"), QStringLiteral("Quarantine manifest unreadable (not a regular file)")));
    const std::vector<std::string> entries = entriesOf(store);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with(QuarantineManifest::kFileName + ".unreadable-")) << entries[0];
    EXPECT_TRUE(isFifo(store + "/" + entries[0]));

    // The journal: kept where it is, as any unreadable journal is.
    const std::string other = TestEnvironment::scratch("other-store");
    const std::string journal = other + "/" + QuarantineManifest::kJournalFileName;
    makeFifo(journal);
    EXPECT_TRUE(returnsWithoutAWriter(journal, [&] {
        QuarantineService service(other);
        waitLoaded(service);
        EXPECT_TRUE(service.items().empty());
    }));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tarnby.app.delete"), QStringLiteral("Quarantine journal unreadable (not a regular file)")));
    EXPECT_TRUE(isFifo(journal));
}

TEST(QuarantineStoreFiles, AManifestThisUserMayNotReadIsKeptAndNeverWrittenOver)
{
    // The user's own store, whose manifest a run as root rewrote as root's: whole, only not this
    // user's to read.
    const std::string store = TestEnvironment::scratch("store");
    const std::string manifest = store + "/" + QuarantineManifest::kFileName;
    const std::string chosen = TestEnvironment::scratch("work") + "/f";
    if (TestEnvironment::childRole() == "nobody") {
        if (!becomeNobody()) ::_exit(99);
        LogCapture log;
        QuarantineService service(store);
        waitLoaded(service);
        EXPECT_TRUE(service.items().empty());
        await(service.quarantine({chosen}, "Duplicates"));
        EXPECT_TRUE(log.contains(QStringLiteral("com.tarnby.app.delete"), QStringLiteral("kept as it is")));
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    writeFile(manifest, "[]");
    ::chmod(manifest.c_str(), 0600);
    writeFile(chosen, "chosen");
    for (const std::string& p : {store, Paths::parentPath(chosen), chosen}) ::chown(p.c_str(), nobodyUid(), nobodyGid());
    ::chmod(store.c_str(), 0700);
    letOthersThrough(store);
    int status = 0;
    ::waitpid(TestEnvironment::spawnChild("nobody"), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const std::string& entry : entriesOf(store)) EXPECT_FALSE(entry.starts_with(QuarantineManifest::kFileName + ".")) << entry;
    EXPECT_EQ(readFile(manifest), "[]");
    struct stat st {};
    ASSERT_EQ(::stat(manifest.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST(QuarantineStoreFiles, SizesAddingUpPast2To64Saturate)
{
    const std::string store = TestEnvironment::scratch("store");
    std::vector<QuarantineItem> items;
    for (const uint64_t size : {std::numeric_limits<uint64_t>::max() - 1, uint64_t{5}}) {
        QuarantineItem item;
        item.id = QUuid::createUuid();
        item.fileName = QString::number(size);
        item.originalPath = TestEnvironment::scratch("work") + "/" + item.fileName.toStdString();
        item.quarantinePath = TestEnvironment::writeFile(store + "/ABCD1234_" + item.fileName.toStdString(), "x");
        item.size = size;
        item.quarantineDate = Clock::shared().now();
        item.categoryName = QStringLiteral("Duplicates");
        item.purgeDays = 30;
        items.push_back(item);
    }
    TestEnvironment::writeFile(store + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode(items).toStdString());

    QuarantineService service(store);
    waitLoaded(service);
    ASSERT_EQ(service.items().size(), 2u);
    EXPECT_EQ(service.totalSize(), std::numeric_limits<uint64_t>::max());
    const QuarantineService::PurgeResult purged = await(service.purgeAll());
    EXPECT_EQ(purged.purged, 2);
    EXPECT_EQ(purged.size, std::numeric_limits<uint64_t>::max());
}

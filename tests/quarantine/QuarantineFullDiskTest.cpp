// The store's removals for good on a disk with no byte free and no room kept for it (the disk was
// full before the first start): each announces its deletions in the journal first, and the room
// for that comes from the records being deleted, so Purge All, Delete and the automatic purge remove
// every chosen item.
#include "QuarantineTestSupport.h"

#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using namespace QuarantineTest;

TEST(QuarantineFullDisk, EveryRemovalForGoodWorksWithNoByteFree)
{
    struct Road {
        const char* name;
        int records;
        size_t bytes;  // of each record's file
        // Runs the road over the loaded store; returns what the store must hold afterwards.
        std::function<size_t(QuarantineService&, ManualClock&, const std::string& dir)> run;
        QString sentence;  // the store's last result afterwards ("" for none: the automatic purge sets none)
    };
    const Road roads[] = {
        {"Purge All of 2,000 records", 2000, 4,
         [](QuarantineService& store, ManualClock&, const std::string&) {
             EXPECT_EQ(await(store.purgeAll()).purged, 2000);
             return size_t(0);
         },
         QuarantineService::kPurgedFormat.arg(2000).arg(FileStyleByteFormatter::format(2000 * 4))},
        // Its file frees room for the announcement and the list's save after it.
        {"Delete", 3, 16384,
         [](QuarantineService& store, ManualClock&, const std::string&) {
             EXPECT_TRUE(await(store.permanentlyDelete(store.items()[1])));
             return size_t(2);
         },
         QuarantineService::kDeletedPrefix + QStringLiteral("f001")},
        {"the automatic purge of 2,000 records", 2000, 4,
         [](QuarantineService&, ManualClock& clock, const std::string& dir) {
             clock.advance(30 * 86400.0);
             QuarantineService later(dir);  // the next start purges what has expired
             EXPECT_TRUE(TestEnvironment::waitUntil([&] { return later.isLoaded() && later.items().empty(); }));
             await(later.quarantine({}, QString()));  // after its save, on the worker
             return size_t(0);
         },
         {}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string disk = TestEnvironment::scratch(road.name);
        const int status = TestEnvironment::runWithPrivateMounts([&] {
            if (!mountSmallHome(disk, "24m")) return false;
            ManualClock clock;
            Clock::setShared(&clock);
            const std::string dir = disk + "/home/" + QuarantineService::kFolderName;
            std::vector<std::string> paths;
            for (int i = 0; i < road.records; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "f%03d", i);
                paths.push_back(TestEnvironment::writeFile(disk + "/home/files/" + name, std::string(road.bytes, 'b')));
            }
            size_t left = 0;
            {
                QuarantineService store(dir);
                EXPECT_TRUE(waitLoaded(store));
                EXPECT_EQ(await(store.quarantine(paths, QStringLiteral("Duplicates"))).moved, road.records);
                fillDisk(disk + "/filler");
                struct statvfs fs {};
                EXPECT_EQ(::statvfs(disk.c_str(), &fs), 0);
                EXPECT_EQ(fs.f_bavail, 0u);

                left = road.run(store, clock, dir);
                if (!road.sentence.isEmpty()) {
                    EXPECT_EQ(store.lastResult().value_or(QString()), road.sentence);
                    EXPECT_FALSE(store.lastResultFailed());
                }
            }
            // Every chosen item went, the others stay, and the list says so.
            QuarantineService store(dir);
            EXPECT_TRUE(waitLoaded(store));
            EXPECT_EQ(store.items().size(), left);
            EXPECT_EQ(storeItems(dir).size(), left);
            EXPECT_EQ(readFile(store.manifestPath()), QuarantineManifest::encode(store.items()).toStdString());
            EXPECT_TRUE(unfinishedRecords().empty());
            Clock::setShared(nullptr);
            return !::testing::Test::HasFailure();
        });
        if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
        EXPECT_EQ(status, 0);
    }
}

// A record's companion (a Trash item's info file) goes wherever its item goes: a start after a kill
// that cut the two apart puts them together again, and a restore needs both places free.
#include "QuarantineTestSupport.h"

#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

namespace {
const char kItem[] = "item bytes";
const char kInfo[] = "[Trash Info]\nPath=/home/user/x\nDeletionDate=2020-01-01T00:00:00\n";

// A store folder and a Trash beside it, and the record of the Trash item "x" with its info file.
struct Pair {
    std::string dir;
    std::string trash;
    QuarantineItem record;

    explicit Pair(const std::string& name)
    {
        const std::string base = TestEnvironment::scratch(name);
        dir = base + "/" + QuarantineService::kFolderName;
        trash = base + "/Trash";
        record.id = QUuid::createUuid();
        record.originalPath = trash + "/files/x";
        record.quarantinePath = dir + "/AAAAAAAA_x";
        record.size = sizeof kItem - 1;
        record.quarantineDate = Clock::shared().now();
        record.categoryName = QStringLiteral("Trash");
        record.fileName = QStringLiteral("x");
        record.purgeDays = 7;
        record.companion = QuarantineItem::Companion{trash + "/info/x.trashinfo", dir + "/BBBBBBBB_x.trashinfo"};
    }
    const std::string& item() const { return record.originalPath; }
    const std::string& info() const { return record.companion->originalPath; }
    const std::string& storedItem() const { return record.quarantinePath; }
    const std::string& storedInfo() const { return record.companion->quarantinePath; }
};

bool present(const std::string& path) { return FileOperations::shared().exists(path); }
}  // namespace

TEST(QuarantineCompanion, AStartPutsAnItemAndItsCompanionTogetherAgain)
{
    ManualClock clock;
    Clock::setShared(&clock);
    enum class Where { trash, store, link, nowhere, later };  // later: another entry, trashed since
    enum class After { whole, inTrash, alone };  // both in the store; both in the Trash; the item alone in the store
    struct Case {
        const char* name;
        bool journalled;   // false: a record of the manifest
        bool recordLeft;   // the unfinished-work record of the pair's moves, as a kill leaves it
        Where item;
        Where info;
        After after;
    };
    const Case cases[] = {
        {"killed between the item and its info file", true, true, Where::store, Where::trash, After::whole},
        {"killed between the two, with no record of the pair", true, false, Where::store, Where::trash, After::inTrash},
        {"killed before the item moved", true, true, Where::trash, Where::trash, After::inTrash},
        {"killed after both moved", true, true, Where::store, Where::store, After::whole},
        {"the info file became a link", true, true, Where::store, Where::link, After::inTrash},
        {"the info file is gone", true, true, Where::store, Where::nowhere, After::inTrash},
        {"a companion's place taken by a file trashed later", true, true, Where::store, Where::later, After::alone},
        {"killed between restoring the item and its info file", false, false, Where::trash, Where::store, After::inTrash},
        {"whole in the manifest", false, false, Where::store, Where::store, After::whole},
        {"the info file went back to the Trash alone", false, false, Where::store, Where::trash, After::inTrash},
        // A deletion on a full disk removes both unannounced, the info file first: cut between the two.
        {"the info file removed by a deletion a kill cut short", false, false, Where::store, Where::nowhere, After::alone},
    };
    const char kLater[] = "[Trash Info]\nPath=/home/user/a later x\nDeletionDate=2021-01-01T00:00:00\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.name);
        const std::string outside = writeFile(TestEnvironment::scratch(std::string("outside ") + c.name) + "/info", kInfo);
        // Both made at their Trash places first, as they were when the batch recorded them.
        writeFile(p.item(), kItem);
        writeFile(p.info(), kInfo);
        std::vector<RecoveryRecord::Entry> entries{
            *RecoveryRecord::entryOf(RecoveryRecord::Kind::move, p.item(), p.storedItem()),
            *RecoveryRecord::entryOf(RecoveryRecord::Kind::move, p.info(), p.storedInfo())};
        entries[1].pairedWith = 0;
        ASSERT_EQ(FileOperations::shared().makeFolder(p.dir), QString());
        if (c.item == Where::store) {
            ASSERT_EQ(::rename(p.item().c_str(), p.storedItem().c_str()), 0);
        }
        if (c.info == Where::store) {
            ASSERT_EQ(::rename(p.info().c_str(), p.storedInfo().c_str()), 0);
        }
        if (c.info == Where::link || c.info == Where::nowhere || c.info == Where::later) ::unlink(p.info().c_str());
        if (c.info == Where::link) ::symlink(outside.c_str(), p.info().c_str());
        if (c.info == Where::later) {
            writeFile(p.item(), "a later item");
            writeFile(p.info(), kLater);
        }
        if (c.recordLeft) leaveRecord(entries);
        if (c.journalled) {
            writeFile(p.dir + "/" + QuarantineManifest::kFileName, "[]");
            QuarantineJournal journal(heldFolder(p.dir));
            ASSERT_EQ(journal.append({p.record}), QString());
        } else {
            writeFile(p.dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode({p.record}).toStdString());
        }

        QuarantineService store(p.dir);
        waitLoaded(store);
        switch (c.after) {
        case After::whole:
            ASSERT_EQ(store.items().size(), 1u);
            EXPECT_EQ(store.items()[0].companion, p.record.companion);
            EXPECT_EQ(readFile(p.storedItem()), kItem);
            EXPECT_EQ(readFile(p.storedInfo()), kInfo);
            EXPECT_FALSE(present(p.item()));
            EXPECT_FALSE(present(p.info()));
            break;
        case After::inTrash:
            EXPECT_TRUE(store.items().empty());
            EXPECT_EQ(readFile(p.item()), kItem);
            if (c.info == Where::link) {
                EXPECT_EQ(linkTarget(p.info()), outside);
            } else if (c.info != Where::nowhere) {
                EXPECT_EQ(readFile(p.info()), kInfo);
            }
            EXPECT_TRUE(storeItems(p.dir).empty());
            break;
        case After::alone:
            // Never the later entry's info file: the item keeps its record, alone, and the later
            // entry stays whole in the Trash; with no info file anywhere, the item stays recorded.
            ASSERT_EQ(store.items().size(), 1u);
            EXPECT_FALSE(store.items()[0].companion);
            EXPECT_EQ(readFile(p.storedItem()), kItem);
            EXPECT_EQ(storeItems(p.dir), std::vector<std::string>{Paths::lastComponent(p.storedItem())});
            if (c.info == Where::later) {
                EXPECT_EQ(readFile(p.item()), "a later item");
                EXPECT_EQ(readFile(p.info()), kLater);
            } else {
                EXPECT_FALSE(present(p.item())) << "put back into the Trash without its info file";
            }
            break;
        }
        EXPECT_EQ(readFile(outside), kInfo);
        EXPECT_TRUE(unfinishedRecords().empty());
        EXPECT_EQ(store.unrecordedItemCount(), 0);
    }
}

TEST(QuarantineCompanion, ARestoreNeedsBothPlacesAndBringsBothBack)
{
    ManualClock clock;
    Clock::setShared(&clock);
    Pair p("pair");
    writeFile(p.item(), kItem);
    writeFile(p.info(), kInfo);
    auto files = std::make_shared<SeamFileSystem>();
    QuarantineService store(p.dir, files);
    waitLoaded(store);
    QuarantineService::WalkedUnit unit{*WalkedItem::ofPath(p.item()), true, WalkedItem::ofPath(p.info())};
    const auto result = await(store.quarantineWalked(std::vector{unit}, QStringLiteral("Trash")));
    EXPECT_EQ(result.moved, 1);
    ASSERT_EQ(store.items().size(), 1u);
    const QuarantineItem record = store.items()[0];
    ASSERT_TRUE(record.companion);

    // The info file's place is taken: nothing moves.
    writeFile(p.info(), "another entry's");
    EXPECT_FALSE(await(store.restore(record)));
    EXPECT_FALSE(present(p.item()));
    EXPECT_TRUE(store.lastResult()->startsWith(QuarantineService::kRestoreFailedPrefix));
    ::unlink(p.info().c_str());

    // The info file cannot go back after its item did: the item comes back into the store.
    files->rename = [&](const std::string& from, const std::string& to) {
        return from == record.companion->quarantinePath ? EACCES : files->QuarantineFileSystem::renameNoReplace(from, to);
    };
    EXPECT_FALSE(await(store.restore(record)));
    EXPECT_EQ(store.items(), std::vector<QuarantineItem>{record});
    EXPECT_EQ(readFile(record.quarantinePath), kItem);
    EXPECT_EQ(readFile(record.companion->quarantinePath), kInfo);
    EXPECT_FALSE(present(p.item()));
    EXPECT_FALSE(present(p.info()));

    files->rename = nullptr;
    EXPECT_TRUE(await(store.restore(record)));
    EXPECT_EQ(readFile(p.item()), kItem);
    EXPECT_EQ(readFile(p.info()), kInfo);
    EXPECT_TRUE(storeItems(p.dir).empty());
}

TEST(QuarantineCompanion, AnItemWhoseCompanionChangedStaysWithIt)
{
    Pair p("pair");
    writeFile(p.item(), kItem);
    writeFile(p.info(), kInfo);
    QuarantineService store(p.dir);
    waitLoaded(store);
    QuarantineService::WalkedUnit unit{*WalkedItem::ofPath(p.item()), true, WalkedItem::ofPath(p.info())};
    writeFile(p.info(), "rewritten since it was listed");
    const auto result = await(store.quarantineWalked(std::vector{unit}, QStringLiteral("Trash")));
    EXPECT_EQ(result.moved, 0);
    EXPECT_EQ(result.changedPaths, std::set<std::string>{p.item()});
    EXPECT_TRUE(store.items().empty());
    EXPECT_EQ(readFile(p.item()), kItem);
}

TEST(QuarantineCompanion, TheAutomaticPurgeTakesBothParts)
{
    ManualClock clock;
    Clock::setShared(&clock);
    Pair p("pair");
    writeFile(p.storedItem(), kItem);
    writeFile(p.storedInfo(), kInfo);
    writeFile(p.dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode({p.record}).toStdString());
    clock.advance(30 * 86400.0);
    QuarantineService store(p.dir);
    waitLoaded(store);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.items().empty(); }));
    await(store.quarantine({}, QString()));  // after its save, on the worker
    EXPECT_TRUE(storeItems(p.dir).empty());
}

TEST(QuarantineCompanion, AnItemAndItsInfoFileWithoutARecordCountAsOneItem)
{
    // What no record names is counted by items: a Trash item with its info file is one, also where
    // both stored names were cut to fit; an info file alone, or a plain file, is one too.
    const std::string dir = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    const std::string longName = std::string(240, 'n') + ".png";
    const std::pair<const char*, std::string> stored[] = {{"1A2B3C4D", "x"},         {"5E6F7A8B", "x.trashinfo"},
                                                          {"AAAAAAAA", longName},    {"BBBBBBBB", longName + ".trashinfo"},
                                                          {"11111111", "lost.txt"}, {"22222222", "xy.trashinfo"}};
    for (const auto& [prefix, name] : stored) writeFile(dir + "/" + QuarantineService::storedName(prefix, name), "kept");
    QuarantineService store(dir);
    waitLoaded(store);
    EXPECT_EQ(store.unrecordedItemCount(), 4);
    EXPECT_EQ(storeItems(dir).size(), 6u);  // and none of them is touched
}

// A record's companion (a Trash item's info file) goes wherever its item goes: a start after a kill
// that cut the two apart puts them together again, and a restore needs both places free.
#include "QuarantineTestSupport.h"

#include "foundation/Paths.h"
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
    enum class Where { trash, store, link, nowhere };
    struct Case {
        const char* name;
        bool journalled;  // false: a record of the manifest
        Where item;
        Where info;
        bool recorded;  // afterwards: one whole record, both in the store; else both in the Trash
    };
    const Case cases[] = {
        {"killed between the item and its info file", true, Where::store, Where::trash, true},
        {"killed before the item moved", true, Where::trash, Where::trash, false},
        {"killed after both moved", true, Where::store, Where::store, true},
        {"the info file became a link", true, Where::store, Where::link, false},
        {"the info file is gone", true, Where::store, Where::nowhere, false},
        {"killed between restoring the item and its info file", false, Where::trash, Where::store, false},
        {"whole in the manifest", false, Where::store, Where::store, true},
        {"the info file went missing from the store", false, Where::store, Where::trash, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.name);
        writeFile(c.item == Where::store ? p.storedItem() : p.item(), kItem);
        const std::string outside = writeFile(TestEnvironment::scratch(std::string("outside ") + c.name) + "/info", kInfo);
        ASSERT_EQ(FileOperations::shared().makeFolder(Paths::parentPath(p.info())), QString());
        if (c.info == Where::link) ::symlink(outside.c_str(), p.info().c_str());
        else if (c.info != Where::nowhere) writeFile(c.info == Where::store ? p.storedInfo() : p.info(), kInfo);
        if (c.journalled) {
            writeFile(p.dir + "/" + QuarantineManifest::kFileName, "[]");
            QuarantineJournal journal(p.dir + "/" + QuarantineManifest::kJournalFileName);
            ASSERT_EQ(journal.append({p.record}), QString());
        } else {
            writeFile(p.dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode({p.record}).toStdString());
        }

        QuarantineService store(p.dir);
        waitLoaded(store);
        if (c.recorded) {
            ASSERT_EQ(store.items().size(), 1u);
            EXPECT_EQ(store.items()[0].companion, p.record.companion);
            EXPECT_EQ(readFile(p.storedItem()), kItem);
            EXPECT_EQ(readFile(p.storedInfo()), kInfo);
            EXPECT_FALSE(present(p.item()));
            EXPECT_FALSE(present(p.info()));
        } else {
            EXPECT_TRUE(store.items().empty());
            EXPECT_EQ(readFile(p.item()), kItem);
            if (c.info == Where::link) {
                EXPECT_EQ(linkTarget(p.info()), outside);
            } else if (c.info != Where::nowhere) {
                EXPECT_EQ(readFile(p.info()), kInfo);
            }
            EXPECT_TRUE(storeItems(p.dir).empty());
        }
        EXPECT_EQ(readFile(outside), kInfo);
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

/*
 * Tests the settings store kept as a property list file. Each change is written straight to an XML
 * file that a fresh reader loads with the same value kinds, and typed getters return nothing for a
 * value of another kind. A file the store cannot read, including one that is too large, deeply
 * nested or not a regular file, is renamed aside under an ".unreadable-" name instead of being
 * overwritten. Another domain is read from a binary file under Library/Preferences, and a write
 * whose XML would pass the size cap leaves out the largest values first.
 */
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/BinaryPropertyList.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    // A failed open is recorded but still returns an empty array, so the calling test keeps
    // running.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
}  // namespace

TEST(UserDefaults, WritesAReadableXmlPropertyListThatKeepsKinds)
{
    UserDefaults& d = UserDefaults::standard();
    EXPECT_EQ(d.filePath(), TestEnvironment::home() + "/.config/tarnby/com.tarnby.app.plist");
    d.set("int", QVariant::fromValue<qlonglong>(-3));
    d.set("double", QVariant(5.0));
    d.set("bool", QVariant(true));
    d.set("string", QStringLiteral("14"));
    d.set("list", QVariant(QStringList{"/a", "/b"}));
    d.set("data", QVariant(QByteArray("[1]")));

    // Reading the file right after the sets shows that each set is written at once, with no
    // separate save step.
    const QByteArray xml = readAll(d.filePath());
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("<integer>-3</integer>"));
    // Only the start of the real is checked, since the decimal text after "5" is not fixed.
    EXPECT_TRUE(xml.contains("<real>5"));
    EXPECT_TRUE(xml.contains("<true/>"));
    EXPECT_TRUE(xml.contains("<string>14</string>"));
    EXPECT_TRUE(xml.contains("<data>"));

    // A new reader of the same file sees the same kinds.
    UserDefaults again(d.filePath());
    EXPECT_EQ(again.integer("int"), -3);
    EXPECT_EQ(again.doubleValue("double"), 5.0);
    // 5.0 must come back as a double, not be narrowed to an integer because it is whole.
    EXPECT_EQ(again.object("double").typeId(), QMetaType::Double);
    EXPECT_EQ(again.boolean("bool"), true);
    EXPECT_EQ(again.string("string"), QStringLiteral("14"));
    // Typed getters do not convert between kinds: the string "14" gives no integer, an integer
    // gives no boolean, and a string gives no data.
    EXPECT_FALSE(again.integer("string"));
    EXPECT_FALSE(again.boolean("int"));
    EXPECT_EQ(again.stringArray("list"), (QStringList{"/a", "/b"}));
    EXPECT_EQ(again.data("data"), QByteArray("[1]"));
    EXPECT_FALSE(again.data("string"));

    again.remove("int");
    // The removal is written through too, as a fresh reader no longer sees the key.
    EXPECT_FALSE(UserDefaults(d.filePath()).contains("int"));
}

// Reading a file that is not a property list gives an empty store. The first write then renames
// the old bytes aside, unchanged, rather than writing over them.
TEST(UserDefaults, UnreadableFileIsSetAsideNotOverwritten)
{
    const std::string path = TestEnvironment::home() + "/.config/tarnby/com.tarnby.app.plist";
    TestEnvironment::writeFile(path, "this is not a property list");
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("x"));
    d.set("x", QVariant(true));
    const QStringList kept = QDir(QString::fromStdString(TestEnvironment::home() + "/.config/tarnby"))
                                 .entryList({"com.tarnby.app.plist.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(TestEnvironment::home() + "/.config/tarnby/" + kept[0].toStdString()),
              QByteArray("this is not a property list"));
}

TEST(UserDefaults, SettingsFilesThatCrashedOrHungTheAppAreSetAside)
{
    const std::string folder = TestEnvironment::home() + "/.config/tarnby";
    const std::string path = folder + "/com.tarnby.app.plist";
    // A string of kMaxFileSize characters plus its XML wrapping is certain to exceed the read cap.
    const QByteArray big = PropertyList::toXml(QVariantMap{{"x", QString(UserDefaults::kMaxFileSize, QChar('a'))}});
    const std::pair<const char*, QByteArray> files[] = {
        {"zero character", BinaryPropertyList::utf16StringWithZero()},
        {"31,000 arrays", BinaryPropertyList::chain(31000)},
        {"120,000 arrays", BinaryPropertyList::chain(120000)},
        {"over 1 MiB", big},
        {"FIFO", {}},
    };
    // The folder is wiped for each case, so exactly one set-aside file is expected every time.
    for (const auto& [label, bytes] : files) {
        QDir(QString::fromStdString(folder)).removeRecursively();
        const bool fifo = std::string_view(label) == "FIFO";
        // Opening a FIFO for reading blocks until a writer appears. returnsWithoutAWriter checks
        // that loading the store returns with none.
        if (fifo) FileTest::makeFifo(path);
        else TestEnvironment::writeFile(path, bytes.toStdString());
        EXPECT_TRUE(FileTest::returnsWithoutAWriter(path, [&] { EXPECT_FALSE(UserDefaults(path).contains("x")) << label; }))
            << label;
        // QDir::System is included because a FIFO set aside is not a regular file.
        const QStringList kept = QDir(QString::fromStdString(folder)).entryList({"com.tarnby.app.plist.unreadable-*"}, QDir::Files | QDir::System);
        ASSERT_EQ(kept.size(), 1) << label;
        // A FIFO holds no bytes to compare.
        if (!fifo) {
            EXPECT_EQ(readAll(folder + "/" + kept[0].toStdString()), bytes) << label;
        }
        // The original name is gone: the file was moved aside, not copied.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << label;
    }
}

// Another domain is looked up as Library/Preferences/<domain>.plist under the home and read in
// binary form. A domain with no file reads as empty.
TEST(UserDefaults, ForeignDomainReadsBinaryPlistFromLibraryPreferences)
{
    QVariantMap map{{"location", QStringLiteral("~/Desktop/Shots")}};
    const QByteArray bin = PropertyList::toBinary(map);
    ASSERT_TRUE(bin.startsWith("bplist"));
    TestEnvironment::writeFile(TestEnvironment::home() + "/Library/Preferences/com.apple.screencapture.plist",
                               bin.toStdString());
    auto d = UserDefaults::foreignDomain("com.apple.screencapture");
    EXPECT_EQ(d->string("location"), QStringLiteral("~/Desktop/Shots"));
    EXPECT_FALSE(UserDefaults::foreignDomain("com.example.none")->contains("location"));
}

// The writer never leaves a file its own reader refuses: what would pass the cap is left out, the
// largest values first and the program's own small settings last, and named in lastWriteError.
TEST(UserDefaults, AWriteThatWouldPassTheReadCapLeavesOutTheLargestValues)
{
    const std::string folder = TestEnvironment::home() + "/.config/tarnby";
    const std::string path = folder + "/com.tarnby.app.plist";
    // These four stand for the program's own small settings, which must survive every case.
    const QVariantMap core = {{"onboardingCompleted", true},
                              {"quarantinePurgeDays", qint64(14)},
                              {"excludedPaths", QVariantList{QStringLiteral("/home/u/Private")}},
                              {"cleanModeKeyName", QStringLiteral("Space")}};
    // A cleanup history of one record whose categories hold 85,000 names: about 0.9 MB as a binary
    // list, 1.2 MB once written as XML (its data in base64).
    QByteArray history = "[{\"date\":1,\"filesRemoved\":1,\"bytesFreed\":1,\"categories\":{";
    // Builds one JSON record whose categories object holds 85,000 keys, "c0":1 through "c84999":1,
    // with commas only between entries.
    for (int i = 0; i < 85000; ++i) history += (i ? ",\"c" : "\"c") + QByteArray::number(i) + "\":1";
    history += "}}]";
    QVariantMap wide = core;
    wide.insert("lastCleanupRecords", history);
    QVariantMap three = core;
    three.insert("a", QByteArray(300 * 1024, 'a'));
    three.insert("b", QByteArray(350 * 1024, 'b'));  // base64 makes the three about 1.2 MiB together
    three.insert("c", QByteArray(250 * 1024, 'c'));
    QVariantMap many = core;  // 40,000 small values of no one's: small in binary, 1.8 MB as XML
    // Keys are zero-padded to five digits (k00000 to k39999) so their order as strings matches
    // their numbers.
    for (int i = 0; i < 40000; ++i) many.insert(QStringLiteral("k%1").arg(i, 5, 10, QChar('0')), qint64(10000 + i));

    const struct {
        const char* label;
        QVariantMap stored;
        QStringList left;  // empty: some of the many small values
    } cases[] = {
        {"wide history", wide, {"lastCleanupRecords"}},
        {"three large values", three, {"b"}},
        {"many small values", many, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(QString::fromStdString(folder)).removeRecursively();
        const QByteArray binary = PropertyList::toBinary(c.stored);
        // Each case fits the cap as binary but not as XML. Loading it therefore works, while
        // writing it back in XML form would produce a file the reader refuses.
        ASSERT_LE(size_t(binary.size()), UserDefaults::kMaxFileSize);
        ASSERT_GT(size_t(PropertyList::toXml(c.stored).size()), UserDefaults::kMaxFileSize);
        TestEnvironment::writeFile(path, binary.toStdString());
        UserDefaults d(path);
        // The oversized binary file was accepted whole, large history included.
        ASSERT_EQ(d.object("lastCleanupRecords"), c.stored.value("lastCleanupRecords"));
        // What the app reads at start.
        for (const QString& key : core.keys()) ASSERT_TRUE(d.contains(key));
        // Removing a key that is not stored is what makes the store write its contents here.
        d.remove("lastPhysicalCleanDate");

        const QByteArray written = readAll(path);
        EXPECT_LE(size_t(written.size()), UserDefaults::kMaxFileSize);
        UserDefaults again(path);
        // No set-aside file means the written file passed its own reader.
        EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList({"*.unreadable-*"}, QDir::Files).isEmpty());
        for (auto it = core.begin(); it != core.end(); ++it) EXPECT_EQ(again.object(it.key()), it.value()) << it.key().toStdString();
        QStringList left;
        for (const QString& key : c.stored.keys())
            if (!again.contains(key)) left << key;
        if (!c.left.isEmpty()) {
            // Of the three large values only "b", the largest at 350 KiB, must go; dropping it
            // alone brings the XML under the cap.
            EXPECT_EQ(left, c.left);
        } else {
            // Only as many as it takes: one more of them would not have fitted.
            EXPECT_FALSE(left.isEmpty());
            // Landing within 64 bytes of the cap shows the dropping stopped as soon as the rest
            // fitted.
            EXPECT_GT(size_t(written.size()), UserDefaults::kMaxFileSize - 64);
        }
        // The store holds what the file holds, and says what it left out.
        ASSERT_FALSE(left.isEmpty());
        // Keys left out of the file are also gone from the store in memory, so it never reports
        // values the next start would not find.
        for (const QString& key : left) EXPECT_FALSE(d.contains(key)) << key.toStdString();
        EXPECT_TRUE(d.lastWriteError().contains(left.first())) << d.lastWriteError().toStdString();
        d.remove("lastPhysicalCleanDate");  // a write that fits clears it
        EXPECT_TRUE(d.lastWriteError().isEmpty()) << d.lastWriteError().toStdString();
    }
}

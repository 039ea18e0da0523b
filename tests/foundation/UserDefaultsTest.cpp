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

    const QByteArray xml = readAll(d.filePath());
    EXPECT_TRUE(xml.startsWith("<?xml"));
    EXPECT_TRUE(xml.contains("<integer>-3</integer>"));
    EXPECT_TRUE(xml.contains("<real>5"));
    EXPECT_TRUE(xml.contains("<true/>"));
    EXPECT_TRUE(xml.contains("<string>14</string>"));
    EXPECT_TRUE(xml.contains("<data>"));

    // A new reader of the same file sees the same kinds.
    UserDefaults again(d.filePath());
    EXPECT_EQ(again.integer("int"), -3);
    EXPECT_EQ(again.doubleValue("double"), 5.0);
    EXPECT_EQ(again.object("double").typeId(), QMetaType::Double);
    EXPECT_EQ(again.boolean("bool"), true);
    EXPECT_EQ(again.string("string"), QStringLiteral("14"));
    EXPECT_FALSE(again.integer("string"));
    EXPECT_FALSE(again.boolean("int"));
    EXPECT_EQ(again.stringArray("list"), (QStringList{"/a", "/b"}));
    EXPECT_EQ(again.data("data"), QByteArray("[1]"));
    EXPECT_FALSE(again.data("string"));

    again.remove("int");
    EXPECT_FALSE(UserDefaults(d.filePath()).contains("int"));
}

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
    const QByteArray big = PropertyList::toXml(QVariantMap{{"x", QString(UserDefaults::kMaxFileSize, QChar('a'))}});
    const std::pair<const char*, QByteArray> files[] = {
        {"zero character", BinaryPropertyList::utf16StringWithZero()},
        {"31,000 arrays", BinaryPropertyList::chain(31000)},
        {"120,000 arrays", BinaryPropertyList::chain(120000)},
        {"over 1 MiB", big},
        {"FIFO", {}},
    };
    for (const auto& [label, bytes] : files) {
        QDir(QString::fromStdString(folder)).removeRecursively();
        const bool fifo = std::string_view(label) == "FIFO";
        if (fifo) FileTest::makeFifo(path);
        else TestEnvironment::writeFile(path, bytes.toStdString());
        EXPECT_TRUE(FileTest::returnsWithoutAWriter(path, [&] { EXPECT_FALSE(UserDefaults(path).contains("x")) << label; }))
            << label;
        const QStringList kept = QDir(QString::fromStdString(folder)).entryList({"com.tarnby.app.plist.unreadable-*"}, QDir::Files | QDir::System);
        ASSERT_EQ(kept.size(), 1) << label;
        if (!fifo) EXPECT_EQ(readAll(folder + "/" + kept[0].toStdString()), bytes) << label;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << label;
    }
}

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

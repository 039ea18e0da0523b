// Property lists from outside: a list that would crash or hang libplist, or nest deeper than the
// limit, is unreadable; every ordinary list still reads.
#include "platform/PropertyList.h"
#include "support/BinaryPropertyList.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace BPL = BinaryPropertyList;

namespace {
QByteArray xmlList(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

QByteArray xmlChain(int levels, const QByteArray& inner = {})
{
    return xmlList(QByteArray("<array>").repeated(levels) + inner + QByteArray("</array>").repeated(levels));
}

// How many arrays nest in `v`, following each first item.
int nesting(QVariant v)
{
    int levels = 0;
    while (v.typeId() == QMetaType::QVariantList) {
        ++levels;
        const QVariantList list = v.toList();
        if (list.isEmpty()) break;
        v = list.first();
    }
    return levels;
}
}  // namespace

TEST(PropertyList, ZeroCharacterInAStringOrKeyMakesTheListUnreadable)
{
    const QByteArray utf16StringWithZero = BPL::utf16StringWithZero();
    ASSERT_EQ(utf16StringWithZero.size(), 46);
    const QByteArray utf16Key = BPL::marker(0x6, 2) + QByteArray("\0a\0\0", 4);
    const QByteArray asciiKey = BPL::marker(0x5, 2) + QByteArray("a\0", 2);
    const std::pair<const char*, QByteArray> unreadable[] = {
        {"UTF-16 string", utf16StringWithZero},
        {"ASCII string", BPL::build({BPL::marker(0x5, 3) + QByteArray("a\0b", 3)}, 1)},
        {"UTF-16 key", BPL::build({BPL::container(0xD, {1, 2}, 1), utf16Key, "\x09"}, 1)},
        {"ASCII key", BPL::build({BPL::container(0xD, {1, 2}, 1), asciiKey, "\x09"}, 1)},
        {"string no reference reaches", BPL::build({"\x09", BPL::marker(0x6, 1) + QByteArray(2, '\0')}, 1)},
        {"XML string", xmlList(QByteArray("<string>a\0b</string>", 20))},
        {"XML key", xmlList(QByteArray("<dict><key>a\0b</key><true/></dict>", 35))},
        {"XML character reference", xmlList("<string>a&#0;b</string>")},
    };
    for (const auto& [label, bytes] : unreadable) EXPECT_FALSE(PropertyList::parse(bytes)) << label;

    // Without the zero the same lists read, text and keys whole.
    EXPECT_EQ(PropertyList::parse(BPL::build({BPL::marker(0x6, 2) + QByteArray("\0a\0b", 4)}, 1)), QVariant(QStringLiteral("ab")));
    const QByteArray key = BPL::marker(0x6, 2) + QByteArray("\0a\x00\xe9", 4);
    EXPECT_EQ(PropertyList::parse(BPL::build({BPL::container(0xD, {1, 2}, 1), key, "\x09"}, 1)),
              QVariant(QVariantMap{{QStringLiteral("a\u00e9"), true}}));
    EXPECT_EQ(PropertyList::parse(xmlList("<dict><key>a</key><string>x&amp;y</string></dict>")),
              QVariant(QVariantMap{{"a", QStringLiteral("x&y")}}));
}

TEST(PropertyList, NestingBeyondTheLimitIsUnreadableInEitherForm)
{
    ASSERT_EQ(PropertyList::kMaxNesting, 512);
    const auto binary = PropertyList::parse(BPL::chain(512));
    ASSERT_TRUE(binary);
    EXPECT_EQ(nesting(*binary), 512);
    const auto xml = PropertyList::parse(xmlChain(512));
    ASSERT_TRUE(xml);
    EXPECT_EQ(nesting(*xml), 512);
    EXPECT_TRUE(PropertyList::parse(BPL::chain(512, 0xD)));

    // Deeper chains overflowed the stack, in our conversion or in libplist (its binary reader
    // recurses per level; it frees an XML tree that way too).
    const std::pair<const char*, QByteArray> tooDeep[] = {
        {"513 arrays", BPL::chain(513)},
        {"513 dictionaries", BPL::chain(513, 0xD)},
        {"31,000 arrays", BPL::chain(31000)},
        {"120,000 arrays", BPL::chain(120000)},
        {"513 XML arrays", xmlChain(513)},
        {"513 XML dictionaries",
         xmlList(QByteArray("<dict><key>k</key>").repeated(513) + "<true/>" + QByteArray("</dict>").repeated(513))},
        {"300,000 XML arrays", xmlChain(300000)},
        {"300,000 XML arrays never closed", xmlList(QByteArray("<array>").repeated(300000))},
        // Closing tags in comments close nothing for libplist: 300,000 levels, never more than
        // 500 open as a count of every closing tag would see it.
        {"XML closing tags in comments",
         xmlList((QByteArray("<array>").repeated(500) + "<!--" + QByteArray("</array>").repeated(500) + "-->").repeated(600))},
    };
    for (const auto& [label, bytes] : tooDeep) EXPECT_FALSE(PropertyList::parse(bytes)) << label;
}

TEST(PropertyList, OrdinaryListsStillRead)
{
    // Counts in the extended form, two-byte references and offsets, shared leaves.
    QVariantList many;
    for (int i = 0; i < 300; ++i) many.append(QVariantMap{{QStringLiteral("name %1").arg(i % 7), QString(20, QChar('x'))}});
    const QVariantMap map{{"many", many}, {"empty", QVariantList()}, {"none", QVariantMap()}, {"data", QByteArray(40, 'd')},
                          {"when", QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)}, {"n", qlonglong(-5)}, {"r", 0.5}};
    EXPECT_EQ(PropertyList::parse(PropertyList::toBinary(map)), QVariant(map));
    EXPECT_EQ(PropertyList::parse(PropertyList::toXml(map)), QVariant(map));
    // Empty tags, comments and the prolog are read as libplist reads them.
    const QVariantList empties(600, QVariantList());
    EXPECT_EQ(PropertyList::parse(xmlList("<!-- a list --><array>" + QByteArray("<array/>").repeated(600) + "</array>")),
              QVariant(empties));
    EXPECT_EQ(PropertyList::parse(xmlList("<array><string><![CDATA[<array>]]></string></array>")),
              QVariant(QVariantList{QStringLiteral("<array>")}));

    // An object referred to twice reads twice.
    const QByteArray shared = BPL::build({BPL::container(0xA, {1, 1}, 1), BPL::container(0xA, {2, 2}, 1), "\x09"}, 1);
    EXPECT_EQ(PropertyList::parse(shared), QVariant(QVariantList(2, QVariantList{true, true})));
}

TEST(PropertyList, BrokenStructureIsUnreadable)
{
    std::vector<QByteArray> doubling;  // each array holds the next twice: 2^21 paths
    for (uint64_t i = 0; i < 20; ++i) doubling.push_back(BPL::container(0xA, {i + 1, i + 1}, 1));
    doubling.push_back("\x09");
    QByteArray countPastTable = BPL::build({BPL::container(0xA, {1}, 1), "\x09"}, 1);
    countPastTable[8] = static_cast<char>(0xAE);
    QByteArray extendedCountNotAnInteger = BPL::build({BPL::container(0xA, std::vector<uint64_t>(20, 1), 1), "\x09"}, 1);
    ASSERT_TRUE(PropertyList::parse(extendedCountNotAnInteger));
    extendedCountNotAnInteger[9] = static_cast<char>(0x23);
    const std::pair<const char*, QByteArray> broken[] = {
        {"an array holding itself", BPL::build({BPL::container(0xA, {0}, 1)}, 1)},
        {"a dictionary holding its parent", BPL::build({BPL::container(0xA, {1}, 1), BPL::container(0xD, {2, 0}, 1), BPL::marker(0x5, 1) + "k"}, 1)},
        {"shared arrays read 2^21 times", BPL::build(doubling, 1)},
        {"reference past the objects", BPL::build({BPL::container(0xA, {5}, 1), "\x09"}, 1)},
        {"count running into the offset table", countPastTable},
        {"extended count not an integer", extendedCountNotAnInteger},
        {"top object past the objects", BPL::build({"\x09"}, 1, 1)},
        {"header and trailer only", QByteArray("bplist00") + QByteArray(32, '\0')},
        // XML markup that could end in two places, or container tags in forms libplist may read otherwise.
        {"quoted '>' in a tag", xmlList("<array><string a=\">\">x</string></array>")},
        {"array tag with an attribute", xmlList("<array a=\"1\"></array>")},
        {"array tag with a longer name", xmlList("<arrays></arrays>")},
        {"document type with declarations", xmlList("<!DOCTYPE plist [ <!ENTITY a \"b\"> ]><array/>")},
        {"comment never closed", xmlList("<array><!-- </array>")},
    };
    for (const auto& [label, bytes] : broken) EXPECT_FALSE(PropertyList::parse(bytes)) << label;

    // Every cut and every changed byte of a small list: read or refused, never a crash.
    const QByteArray good = BPL::build({BPL::container(0xD, {1, 2}, 1), BPL::marker(0x6, 2) + QByteArray("\0a\0b", 4),
                                        BPL::container(0xA, {3, 1}, 1), BPL::marker(0x4, 3) + "xyz"},
                                       1);
    ASSERT_TRUE(PropertyList::parse(good));
    for (qsizetype n = 0; n < good.size(); ++n) PropertyList::parse(good.left(n));
    for (qsizetype at = 0; at < good.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            QByteArray changed = good;
            changed[at] = static_cast<char>(value);
            PropertyList::parse(changed);
        }
    }
}

/*
 * Tests the manifest codec for quarantined items. encode writes a compact JSON array with a fixed
 * key order and escaped slashes. decode reads it back, and it refuses the whole file if any one
 * record is bad. numberText formats dates as shortest round-trip numbers. sampleItems supplies two
 * items for the exact-output and round-trip checks, and recordWith builds one-record arrays that
 * differ from a known good record in a single field. Further tests cover the optional companion
 * key in manifest and journal form, the per-record byte bound from RecordSizeBound, and
 * QuarantineItem::daysRemaining.
 */
#include "quarantine/QuarantineItem.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"

#include <charconv>
#include <gtest/gtest.h>
#include <limits>

namespace {
// Item a is ordinary, while item b exercises each edge of the writer's escaping and number
// formatting. Its path holds UTF-8, a quote, a backslash, a tab and a 0x01 control byte, its size
// is the largest uint64, its date is a whole number, its category is non-ASCII and its purgeDays
// is negative.
std::vector<QuarantineItem> sampleItems()
{
    QuarantineItem a;
    // The UUID is given in lowercase here, but the expected output shows the writer emitting it in
    // uppercase.
    a.id = QUuid::fromString(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    a.originalPath = "/home/u/Docs/report.pdf";
    a.quarantinePath = "/home/u/.Tarnby_Quarantine/1B4E28BA_report.pdf";
    a.size = 1234;
    a.quarantineDate = Date::fromSecondsSinceReferenceDate(787000000.25);
    a.categoryName = QStringLiteral("Duplicates");
    a.fileName = QStringLiteral("report.pdf");
    a.purgeDays = 7;

    QuarantineItem b;
    b.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000A"));
    b.originalPath = "/home/u/Caf\xc3\xa9 \"q\" \\ tab\t\x01.txt";
    b.quarantinePath = "/home/u/.Tarnby_Quarantine/ABCDEF01_Caf\xc3\xa9 \"q\" \\ tab\t\x01.txt";
    // This is 2^64-1, and the expected text shows it written as a plain integer, so it must not
    // pass through a double.
    b.size = 18446744073709551615ull;
    // A whole-number date must come out as "800000000", with no fraction or exponent.
    b.quarantineDate = Date::fromSecondsSinceReferenceDate(800000000.0);
    b.categoryName = QStringLiteral("Uninstaller: Ünï");
    b.fileName = QString::fromUtf8("Caf\xc3\xa9 \"q\" \\ tab\t\x01.txt");
    b.purgeDays = -3;
    return {a, b};
}

// Returns a one-element array holding the base record, with replaceKey's value swapped for value,
// or with that key omitted when drop is true. An empty replaceKey matches no field, so it yields
// the unchanged base, which the strict test asserts decodes. The base values use the escaped-slash
// form the writer produces.
std::string recordWith(const std::string& replaceKey, const std::string& value, bool drop = false)
{
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"id", "\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\""},
        {"originalPath", "\"\\/a\\/b\""},
        {"quarantinePath", "\"\\/q\\/X_b\""},
        {"size", "10"},
        {"quarantineDate", "787000000.5"},
        {"categoryName", "\"Duplicates\""},
        {"fileName", "\"b\""},
        {"purgeDays", "7"},
    };
    std::string out = "[{";
    bool first = true;
    for (const auto& [key, v] : fields) {
        // The skip happens before first is cleared, so dropping "id" still leaves no leading
        // comma.
        if (key == replaceKey && drop) continue;
        if (!first) out += ",";
        first = false;
        out += "\"" + key + "\":" + (key == replaceKey ? value : v);
    }
    return out + "}]";
}

// Keeps every byte of s as is, including 0xFF and control bytes, with no UTF-8 conversion.
QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TEST(QuarantineManifest, WritesTheExactCompactForm)
{
    const std::string expected =
        "[{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\",\"originalPath\":\"\\/home\\/u\\/Docs\\/report.pdf\","
        "\"quarantinePath\":\"\\/home\\/u\\/.Tarnby_Quarantine\\/1B4E28BA_report.pdf\",\"size\":1234,"
        "\"quarantineDate\":787000000.25,\"categoryName\":\"Duplicates\",\"fileName\":\"report.pdf\",\"purgeDays\":7},"
        "{\"id\":\"00000000-0000-4000-8000-00000000000A\","
        "\"originalPath\":\"\\/home\\/u\\/Caf\xc3\xa9 \\\"q\\\" \\\\ tab\\t\\u0001.txt\","
        "\"quarantinePath\":\"\\/home\\/u\\/.Tarnby_Quarantine\\/ABCDEF01_Caf\xc3\xa9 \\\"q\\\" \\\\ tab\\t\\u0001.txt\","
        "\"size\":18446744073709551615,\"quarantineDate\":800000000,\"categoryName\":\"Uninstaller: \xc3\x9cn\xc3\xaf\","
        "\"fileName\":\"Caf\xc3\xa9 \\\"q\\\" \\\\ tab\\t\\u0001.txt\",\"purgeDays\":-3}]";
    EXPECT_EQ(QuarantineManifest::encode(sampleItems()).toStdString(), expected);
    EXPECT_EQ(QuarantineManifest::encode({}).toStdString(), "[]");
}

TEST(QuarantineManifest, ReadsBackWhatItWrites)
{
    const auto items = sampleItems();
    const auto read = QuarantineManifest::decode(QuarantineManifest::encode(items));
    ASSERT_TRUE(read);
    // Equality covers every field, so the fractional date 787000000.25 and the uint64 maximum size
    // must both survive exactly.
    EXPECT_EQ(*read, items);
}

TEST(QuarantineManifest, DatesAreShortestRoundTripNumbers)
{
    // Values from 0.0001 up to 9007199254740992 are written in plain notation, while 1e-05 and
    // smaller, and 1e16 and larger, switch to exponent form with at least two exponent digits.
    const std::pair<double, const char*> cases[] = {
        {800000000.0, "800000000"},         {787000000.25, "787000000.25"},
        {787000123.123456, "787000123.123456"}, {0.1, "0.1"},
        {-1.5, "-1.5"},                     {0.0, "0"},
        {0.0001, "0.0001"},                 {0.00001, "1e-05"},
        {1e15, "1000000000000000"},         {9007199254740992.0, "9007199254740992"},
        {1e16, "1e+16"},                    {-123456.75, "-123456.75"},
        {5e-324, "5e-324"},                 {1.7976931348623157e308, "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(QuarantineManifest::numberText(value), text) << text;
        const std::string written = QuarantineManifest::numberText(value);
        double back = 0;
        // Parsing the text back with from_chars proves the shortest digits still give the
        // identical double, for example 0.1 to "0.1" and back to 0.1.
        std::from_chars(written.data(), written.data() + written.size(), back);
        EXPECT_EQ(back, value) << text;
    }
}

TEST(QuarantineManifest, ReaderAcceptsEitherSlashIdCaseAndExtraKeys)
{
    // The reader accepts keys in any order, an unknown "extra" key, a lowercase id, unescaped
    // slashes in originalPath and a size written as 10.0.
    const std::string text =
        "[{\"purgeDays\":3,\"extra\":[1,2],\"id\":\"1b4e28ba-2fa1-11d2-883f-0016d3cca427\",\"originalPath\":\"/a/b\","
        "\"quarantinePath\":\"\\/q\\/X_b\",\"size\":10.0,\"quarantineDate\":787000000,\"categoryName\":\"c\","
        "\"fileName\":\"b\"}]";
    const auto read = QuarantineManifest::decode(bytes(text));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0].originalPath, "/a/b");
    EXPECT_EQ((*read)[0].quarantinePath, "/q/X_b");
    // idText gives the uppercase form whatever case the input used.
    EXPECT_EQ((*read)[0].idText(), QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
    // 10.0 is accepted as the integer 10 because it has no fraction, whereas 10.5 is rejected in
    // the strict test.
    EXPECT_EQ((*read)[0].size, 10u);
    EXPECT_EQ((*read)[0].quarantineDate.secondsSinceReferenceDate(), 787000000.0);
    EXPECT_EQ((*read)[0].purgeDays, 3);
    // An empty array decodes to an empty list, but an empty file is refused below.
    EXPECT_TRUE(QuarantineManifest::decode(QByteArray("[]")).value().empty());
}

TEST(QuarantineManifest, StrictReaderRejectsTheWholeFile)
{
    // Each case pairs a label with a complete manifest text, which decode must refuse while giving
    // a non-empty reason.
    std::vector<std::pair<std::string, std::string>> cases;
    for (const char* key : {"id", "originalPath", "quarantinePath", "size", "quarantineDate", "categoryName", "fileName", "purgeDays"})
        cases.emplace_back(std::string("missing ") + key, recordWith(key, "", true));
    // Each entry replaces one field of the good base. For example, 18446744073709551616 is 2^64,
    // one past the size item b writes, and 9223372036854775808 is 2^63, one past the int64
    // maximum.
    const std::vector<std::tuple<std::string, std::string, std::string>> values = {
        {"size as text", "size", "\"10\""},
        {"negative size", "size", "-1"},
        {"fractional size", "size", "10.5"},
        {"size beyond 2^64-1", "size", "18446744073709551616"},
        {"fractional purgeDays", "purgeDays", "7.5"},
        {"purgeDays beyond int64", "purgeDays", "9223372036854775808"},
        {"purgeDays as text", "purgeDays", "\"7\""},
        {"date as text", "quarantineDate", "\"2025-01-01T00:00:00Z\""},
        {"date null", "quarantineDate", "null"},
        {"date out of range", "quarantineDate", "1e999"},
        {"date beyond any calendar", "quarantineDate", "1e300"},
        {"date before 1970", "quarantineDate", "-978307200.001"},
        {"date in the year 10000", "quarantineDate", "252423993600"},
        {"id not a UUID", "id", "\"report\""},
        {"id with braces", "id", "\"{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}\""},
        {"id without hyphens", "id", "\"1B4E28BA2FA111D2883F0016D3CCA427\""},
        {"id as number", "id", "5"},
        {"path as number", "originalPath", "1"},
        {"name as null", "fileName", "null"},
        {"category as array", "categoryName", "[]"},
    };
    for (const auto& [label, key, value] : values) cases.emplace_back(label, recordWith(key, value));
    cases.emplace_back("not JSON", "[{");
    // The base record is valid, so only the trailing 'x' after the closing bracket causes the
    // failure.
    cases.emplace_back("trailing garbage", recordWith("", "") + "x");
    cases.emplace_back("an object at the top", "{}");
    cases.emplace_back("a record that is not an object", "[1]");
    cases.emplace_back("empty file", "");
    // A raw 0xFF byte inside the fileName string is not valid UTF-8.
    cases.emplace_back("ill-formed UTF-8", recordWith("fileName", "\"\xff\""));
    // Strips the outer '[' and ']' so that two records can be joined into one array.
    auto inner = [](const std::string& array) { return array.substr(1, array.size() - 2); };
    // The first record is good and the second has size -2, yet decode must fail outright rather
    // than return the good record alone.
    cases.emplace_back("a good record, then a bad one", "[" + inner(recordWith("", "")) + "," + inner(recordWith("size", "-2")) + "]");

    ASSERT_TRUE(QuarantineManifest::decode(bytes(recordWith("", ""))));  // the base record is good
    for (const auto& [label, text] : cases) {
        QString why;
        EXPECT_FALSE(QuarantineManifest::decode(bytes(text), &why)) << label;
        // Every refusal must explain itself through the why out-parameter.
        EXPECT_FALSE(why.isEmpty()) << label;
    }
}

TEST(QuarantineManifest, ACompanionIsANinthKeyOnlyOnTheRecordsThatHaveOne)
{
    std::vector<QuarantineItem> items = sampleItems();
    items[0].companion = QuarantineItem::Companion{"/home/u/.local/share/Trash/info/report.pdf.trashinfo",
                                                   "/home/u/.Tarnby_Quarantine/0A0B0C0D_report.pdf.trashinfo"};
    const std::string companion =
        ",\"companion\":{\"originalPath\":\"\\/home\\/u\\/.local\\/share\\/Trash\\/info\\/report.pdf.trashinfo\","
        "\"quarantinePath\":\"\\/home\\/u\\/.Tarnby_Quarantine\\/0A0B0C0D_report.pdf.trashinfo\"}}";
    const std::string manifest = QuarantineManifest::encode(items).toStdString();
    // The companion follows purgeDays as a ninth key, with its own slashes escaped, and it closes
    // the first record right before the second begins.
    EXPECT_NE(manifest.find("\"purgeDays\":7" + companion + ",{"), std::string::npos) << manifest;
    // Searching only from the "},{" boundary shows that the second record carries no companion
    // key.
    EXPECT_EQ(manifest.find("companion", manifest.find("},{")), std::string::npos);  // the second record has none
    EXPECT_EQ(QuarantineManifest::decode(QByteArray::fromStdString(manifest)), items);

    // The journal names it too: a kill between the item and its companion is mended from there.
    const std::string journal = QuarantineManifest::encodeJournal({items[0]}).toStdString();
    // In a journal entry the companion comes directly after categoryName and the line ends with
    // '\n', so the key order differs from a manifest record.
    EXPECT_NE(journal.find("\"categoryName\":\"Duplicates\"" + companion + "\n"), std::string::npos) << journal;
    const auto entries = QuarantineManifest::decodeJournal(QByteArray::fromStdString(journal));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].companion, items[0].companion);

    // A record that has one must have both its paths.
    for (const char* bad : {"null", "\"/a\"", "{}", "{\"originalPath\":\"/a\"}", "{\"originalPath\":\"/a\",\"quarantinePath\":5}"}) {
        QString why;
        const std::string record = recordWith("", "");
        // Drops the record's closing "}]", appends a companion value, then recloses it. The bad
        // values are null, a string, an empty object, an object without quarantinePath, and a
        // numeric quarantinePath.
        const std::string text = record.substr(0, record.size() - 2) + ",\"companion\":" + bad + "}]";
        EXPECT_FALSE(QuarantineManifest::decode(bytes(text), &why)) << bad;
        EXPECT_TRUE(why.contains(QStringLiteral("companion"))) << bad;
    }
}

TEST(QuarantineManifest, ARecordNeverTakesMoreThanItsBound)
{
    QuarantineItem stamp;
    stamp.quarantineDate = Date::fromSecondsSinceReferenceDate(787000123.123456);
    stamp.categoryName = QStringLiteral("Uninstaller: \u00dcn\u00ef \"quoted\"");
    stamp.purgeDays = 365;
    const std::string dir = "/home/u/.Tarnby_Quarantine";
    // The stamp pushes the shared fields toward their widest: a long fractional date, a category
    // needing escapes, and a three-digit purgeDays.
    const QuarantineManifest::RecordSizeBound bound(stamp, dir);
    const std::pair<std::string, std::string> cases[] = {
        {"/a/b", ""},
        {"/home/u/Caf\xc3\xa9 \"q\" \\ tab\t\x01.txt", ""},
        {"/x/" + std::string(300, 'n') + ".dmg", ""},  // a stored name cut to fit
        {"/home/u/.local/share/Trash/files/r\x02", "/home/u/.local/share/Trash/info/r\x02.trashinfo"},
    };
    for (const auto& [original, companion] : cases) {
        QuarantineItem item = stamp;
        // The id is random, but UUID text has a fixed width, so it cannot change the size.
        item.id = QUuid::createUuid();
        item.originalPath = original;
        item.quarantinePath = dir + "/" + QuarantineService::storedName("ABCDEF01", Paths::lastComponent(original));
        // The uint64 maximum gives the widest size field, 20 digits.
        item.size = std::numeric_limits<uint64_t>::max();
        item.fileName = Paths::display(Paths::lastComponent(original));
        if (!companion.empty())
            item.companion = QuarantineItem::Companion{companion, dir + "/" + QuarantineService::storedName("ABCDEF02", Paths::lastComponent(companion))};
        // The cost of one record inside a list is two copies minus one copy, which counts the
        // record plus its separating comma. For example, "[r]" and "[r,r]" differ by len(r)+1.
        const size_t inList = QuarantineManifest::encode({item, item}).size() - QuarantineManifest::encode({item}).size();
        EXPECT_LE(inList, bound(original, companion)) << original;
        EXPECT_LE(size_t(QuarantineManifest::encodeJournal({item}).size()), bound(original, companion)) << original;
        // The closeness check skips long names, because storedName may cut them, which leaves the
        // bound further above the actual size.
        if (Paths::lastComponent(original).size() < 200) {  // and not far above
            // For short names the bound may be at most 40 bytes above the actual cost.
            EXPECT_GE(inList + 40, bound(original, companion)) << original;
        }
    }
}

TEST(QuarantineItem, DaysRemaining)
{
    constexpr double day = 86400.0;
    const Date t0 = Date::fromSecondsSinceReferenceDate(800000000.0);
    QuarantineItem item;
    item.quarantineDate = t0;
    item.purgeDays = 7;
    // Each case pairs the seconds elapsed since t0 with the days left. After 6.9 days the result
    // is 1, but after 7 or 30 days it is 0. An elapsed time of -0.5 days still gives 7, while -1.5
    // days gives 8. A huge negative elapsed time saturates at INT64_MAX, and a huge positive one
    // gives 0.
    const std::pair<double, int64_t> cases[] = {
        {0, 7}, {6.9 * day, 1}, {7 * day, 0}, {30 * day, 0}, {-0.5 * day, 7}, {-1.5 * day, 8}, {-1e300, INT64_MAX}, {1e300, 0},
    };
    for (const auto& [elapsed, left] : cases)
        EXPECT_EQ(item.daysRemaining(t0.addingSeconds(elapsed)), left) << elapsed;
}

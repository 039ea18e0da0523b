// The file-type tile's table, a row's days left and their urgent colour, and where a row's clicks land.
#include "kit/SystemColors.h"
#include "quarantine/QuarantineFileIcon.h"
#include "quarantine/QuarantineRow.h"

#include <gtest/gtest.h>

namespace {
constexpr double kDay = 86400.0;
// One fixed instant, so every age and days-left figure below is measured against the same now on
// any machine.
const Date kNow = Date::fromSecondsSinceReferenceDate(800000000.0);

// A record of a 1.5 MB PDF quarantined `days` before kNow; a negative `days` puts its date after
// kNow.
QuarantineItem itemAged(double days, int64_t purgeDays = 7)
{
    QuarantineItem item;
    item.id = QUuid::createUuid();
    item.originalPath = "/Users/alex/Documents/report.pdf";
    item.quarantinePath = "/home/alex/.Tarnby_Quarantine/0A1B2C3D_report.pdf";
    item.size = 1'500'000;
    // The age in days is scaled to seconds: 4.99 days gives a date 431136 seconds before kNow.
    item.quarantineDate = kNow.addingSeconds(-days * kDay);
    item.categoryName = QStringLiteral("Duplicates");
    item.fileName = QStringLiteral("report.pdf");
    item.purgeDays = purgeDays;
    return item;
}
}  // namespace

TEST(QuarantineFileIcon, TableByLastExtensionIgnoringCase)
{
    struct Case {
        const char* name;
        const char* symbol;
        QColor color;
    };
    // Each case pairs a name with the symbol and colour the tile must pick; upper-case extensions
    // must match their lower-case entries.
    const Case cases[] = {
        {"archive.tar.gz", "doc.zipper", SystemColors::yellow()},  // only the last extension counts
        {"Backup.7Z", "doc.zipper", SystemColors::yellow()},
        {"disk.dmg", "opticaldiscsymbol", SystemColors::blue()},
        {"linux.ISO", "opticaldiscsymbol", SystemColors::blue()},
        {"Installer.pkg", "shippingbox", SystemColors::orange()},
        {"scan.pdf", "doc.text.fill", SystemColors::red()},
        {"clip.MKV", "film", SystemColors::purple()},
        {"song.flac", "music.note", SystemColors::pink()},
        {"Photo.JPG", "photo", SystemColors::green()},
        {"shot.heic", "photo", SystemColors::green()},
        {"system.log", "doc.plaintext", SystemColors::gray()},
        {"README", "folder.fill", SystemColors::cyan()},            // no extension
        {"Caches", "folder.fill", SystemColors::cyan()},            // a quarantined folder looks the same
        {".bashrc", "folder.fill", SystemColors::cyan()},           // a leading dot is no extension
        {"notes.", "folder.fill", SystemColors::cyan()},
        {"Info.plist", "folder.fill", SystemColors::cyan()},        // an unlisted kind
        {"report.pdf.txt", "doc.plaintext", SystemColors::gray()},
    };
    for (const Case& c : cases) {
        // Only the name reaches QuarantineFileIcon, so a folder and a file without an extension
        // cannot be told apart here.
        const auto info = QuarantineFileIcon(QString::fromUtf8(c.name)).iconInfo();
        EXPECT_EQ(info.symbol, QString::fromLatin1(c.symbol)) << c.name;
        EXPECT_EQ(info.color, c.color) << c.name;
    }
}

TEST(QuarantineRow, DaysLeftAndTheUrgentColourUnderTwoDays)
{
    struct Case {
        double age;
        int64_t purgeDays;
        int64_t days;
        bool urgent;
    };
    // The expected days are the purge period minus the whole days gone, cut toward zero and never
    // below 0: 4.99 gives 7 − 4 = 3, −3.5 gives 7 − (−3) = 10, 30 gives 0. Urgent holds only at 1
    // or 0 days left.
    const Case cases[] = {
        {0.0, 7, 7, false},
        {4.99, 7, 3, false},
        {5.0, 7, 2, false},   // two days left: still orange
        {5.9, 7, 2, false},
        {6.0, 7, 1, true},    // one: red
        {6.9, 7, 1, true},
        {7.0, 7, 0, true},
        {30.0, 7, 0, true},   // never below 0
        {-3.5, 7, 10, false}, // a date in the future (clock set back)
        {0.5, 1, 1, true},
    };
    for (const Case& c : cases) {
        const QuarantineItem item = itemAged(c.age, c.purgeDays);
        // Not selected and not hovered, with its days counted from kNow.
        const QuarantineRow row(item, false, 0.0, kNow);
        EXPECT_EQ(row.daysRemaining(), c.days) << c.age;
        EXPECT_EQ(row.isUrgent(), c.urgent) << c.age;
        EXPECT_EQ(QuarantineRow::daysText(row.daysRemaining()), QString::number(c.days) + QStringLiteral("d"));
        const QColor base = c.urgent ? SystemColors::red() : SystemColors::orange();
        // Text and dot share the base colour at different opacities: 0.8 and 0.7 when urgent, 0.7
        // and 0.5 otherwise.
        EXPECT_EQ(row.daysTextColor(), SystemColors::opacity(base, c.urgent ? 0.8 : 0.7)) << c.age;
        EXPECT_EQ(row.daysDotColor(), SystemColors::opacity(base, c.urgent ? 0.7 : 0.5)) << c.age;
    }
}

TEST(QuarantineRow, BackgroundFollowsSelectionThenHover)
{
    const QuarantineItem item = itemAged(1);
    // Both rows are fully hovered, so only selection makes the first one orange: selection wins
    // over hover.
    EXPECT_EQ(QuarantineRow(item, true, 1.0, kNow).backgroundColor(), SystemColors::opacity(SystemColors::orange(), 0.04));
    EXPECT_EQ(QuarantineRow(item, false, 1.0, kNow).backgroundColor(), SystemColors::opacity(Qt::white, 0.025));
    // With no hover and no selection only the alpha is checked, which must be 0.
    EXPECT_EQ(QuarantineRow(item, false, 0.0, kNow).backgroundColor().alpha(), 0);
}

TEST(QuarantineRow, ButtonsAnswerOnlyWhileHovered)
{
    const QuarantineItem item = itemAged(1);
    const QuarantineRow row(item, false, 1.0, kNow);
    // An arbitrary row rect, offset from the origin so the checks cannot rely on zero coordinates.
    const QRectF r(16, 8, 900, QuarantineRow::height());
    const QPointF restore = row.restoreButtonRect(r).center(), remove = row.deleteButtonRect(r).center();
    EXPECT_EQ(row.hitTest(r, restore, true), QuarantineRow::Part::restoreButton);
    EXPECT_EQ(row.hitTest(r, remove, true), QuarantineRow::Part::deleteButton);
    // The same point over the restore button counts as the body when the row is not hovered.
    EXPECT_EQ(row.hitTest(r, restore, false), QuarantineRow::Part::body);
    // The selection box answers without hover, unlike the two buttons.
    EXPECT_EQ(row.hitTest(r, row.selectionBoxRect(r).center(), false), QuarantineRow::Part::selectionBox);
    EXPECT_EQ(row.hitTest(r, r.center(), true), QuarantineRow::Part::body);
    // A point 5 px past the bottom-right corner lies outside the row.
    EXPECT_EQ(row.hitTest(r, r.bottomRight() + QPointF(5, 5), true), QuarantineRow::Part::none);
    // The buttons sit at the trailing end, 4 apart, inside the row's padding.
    EXPECT_DOUBLE_EQ(row.deleteButtonRect(r).right(), r.right() - QuarantineRow::kPadH);
    EXPECT_DOUBLE_EQ(row.deleteButtonRect(r).left() - row.restoreButtonRect(r).right(), QuarantineRow::kButtonSpacing);
}

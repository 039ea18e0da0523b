/*
 * Checks the presentation rules for a listed large file: how old a modification date reads, which
 * colour a byte size gets, which symbol and colour a file name's last extension maps to, and the
 * sort option labels and threshold chips. The age text is checked both with an explicit "now" and
 * through the shared clock, which a manual clock replaces so that advancing it changes the result.
 */
#include "foundation/ColorPalette.h"
#include "kit/SystemColors.h"
#include "largefiles/LargeFileInfo.h"
#include "largefiles/LargeFileStyle.h"
#include "largefiles/LargeFilesModel.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

TEST(LargeFileRecord, AgeTexts)
{
    // A fixed reference time, so each case is a fixed offset from it.
    const Date now = Date::fromSecondsSinceReferenceDate(800000000);
    constexpr double hour = 3600, day = 86400;
    struct Case {
        double secondsAgo;
        const char* text;
    };
    // Less than a day reads "Today", whole days under 30 read in days, 30 to 364 days in 30-day
    // months (364 days is 12mo), 365 days and over in years (800 days is 2y); a date three days
    // ahead reads "-3d ago", and one 20 hours ahead "Today".
    for (const Case& c : {Case{23 * hour, "Today"}, Case{47 * hour, "1d ago"}, Case{29 * day, "29d ago"}, Case{30 * day, "1mo ago"},
                          Case{59 * day, "1mo ago"}, Case{364 * day, "12mo ago"}, Case{365 * day, "1y ago"}, Case{800 * day, "2y ago"},
                          Case{-3 * day, "-3d ago"}, Case{-20 * hour, "Today"}, Case{1e300, "2739726027397y ago"}}) {
        EXPECT_EQ(LargeFileInfo::ageString(now.addingSeconds(-c.secondsAgo), now), QString::fromLatin1(c.text)) << c.secondsAgo;
    }
    ManualClock clock(now);
    // The instance ageString takes "now" from the shared clock, so advancing the manual clock 400
    // days makes the 2-day-old file 402 days old, "1y ago".
    Clock::setShared(&clock);
    LargeFileInfo file;
    file.modDate = now.addingSeconds(-2 * day);
    EXPECT_EQ(file.ageString(), QStringLiteral("2d ago"));
    clock.advance(400 * day);
    EXPECT_EQ(file.ageString(), QStringLiteral("1y ago"));
}

TEST(LargeFileRecord, SizeColours)
{
    struct Case {
        uint64_t bytes;
        QColor color;
    };
    // Each bound is inclusive: up to 524288000 bytes (500 MiB) is accent, above that up to 1 GiB
    // yellow, up to 5 GiB orange, beyond that red; zero is accent.
    for (const Case& c : {Case{524288000, ColorPalette::accent()}, Case{524288001, SystemColors::yellow()},
                          Case{1073741824, SystemColors::yellow()}, Case{1073741825, SystemColors::orange()},
                          Case{5368709120, SystemColors::orange()}, Case{5368709121, SystemColors::red()}, Case{0, ColorPalette::accent()}}) {
        EXPECT_EQ(LargeFileStyle::sizeColor(c.bytes), c.color) << c.bytes;
    }
}

TEST(LargeFileRecord, TypeIconsByLastExtension)
{
    struct Case {
        const char* name;
        const char* symbol;
        QColor color;
    };
    // Extensions match regardless of case (".JPG", ".WMV"), only the last one counts
    // ("archive.tar.gz" goes by "gz"), and a name with no extension or one that is only a dot and
    // an extension (".zip") gets the generic document icon.
    for (const Case& c : {Case{"Photo.JPG", "photo", SystemColors::green()}, Case{"layers.psd", "photo", SystemColors::green()},
                          Case{"archive.tar.gz", "doc.zipper", SystemColors::yellow()}, Case{"x.7z", "doc.zipper", SystemColors::yellow()},
                          Case{"Ubuntu.iso", "opticaldiscsymbol", SystemColors::blue()}, Case{"a.pkg", "shippingbox", SystemColors::orange()},
                          Case{"movie.WMV", "film", SystemColors::purple()}, Case{"song.m4a", "music.note", SystemColors::pink()},
                          Case{"paper.pdf", "doc.text.fill", SystemColors::red()}, Case{"Tool.app", "app.gift.fill", SystemColors::cyan()},
                          Case{"disk.qcow2", "desktopcomputer", SystemColors::orange()}, Case{"README", "doc.fill", SystemColors::gray()},
                          Case{".zip", "doc.fill", SystemColors::gray()}, Case{"data.bin", "doc.fill", SystemColors::gray()}}) {
        const LargeFileStyle::TypeIcon icon = LargeFileStyle::fileTypeIcon(QString::fromUtf8(c.name));
        EXPECT_EQ(icon.symbol, QString::fromLatin1(c.symbol)) << c.name;
        EXPECT_EQ(icon.color, c.color) << c.name;
    }
}

TEST(LargeFileRecord, SortOptionsAndThresholdChips)
{
    std::vector<QString> labels;
    for (SortOption o : allSortOptions) {
        labels.push_back(rawValue(o));
        // Each option's raw value maps back to the same option.
        EXPECT_EQ(sortOptionFromRawValue(rawValue(o)), o);
    }
    EXPECT_EQ(labels, (std::vector<QString>{"Size", "Name", "Date"}));
    // Raw values must match exactly, case included: "size" is not "Size", and an empty string maps
    // to nothing.
    EXPECT_EQ(sortOptionFromRawValue("size"), std::nullopt);
    EXPECT_EQ(sortOptionFromRawValue(""), std::nullopt);

    std::vector<std::pair<QString, int64_t>> chips;
    for (const auto& t : LargeFilesModel::sizeThresholds()) chips.emplace_back(t.label, t.megabytes);
    // The "1 GB" and "5 GB" chips carry 1024 and 5120 megabytes, multiples of 1024.
    EXPECT_EQ(chips, (std::vector<std::pair<QString, int64_t>>{{"50 MB", 50}, {"100 MB", 100}, {"500 MB", 500}, {"1 GB", 1024}, {"5 GB", 5120}}));
}

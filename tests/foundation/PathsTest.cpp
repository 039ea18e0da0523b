/*
 * Checks the path helpers on plain strings: standardizing, splitting into parent and last
 * component, joining, ancestry by whole components, and turning raw path bytes into displayable
 * text.
 */
#include "foundation/Paths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

// "~" expands to the test home, and "." segments, doubled slashes and trailing slashes go. ".."
// resolves only in absolute paths and stops at "/". A leading "/private" is dropped only when the
// rest names an existing item.
TEST(Paths, StandardizePath)
{
    const std::string home = TestEnvironment::home();
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"~", home},
        {"~/Downloads/", home + "/Downloads"},
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},
        {"/", "/"},
        {"//", "/"},
        {"/a/..", "/"},
        {"", ""},
        {"a/./b/", "a/b"},
        {"a/../b", "a/../b"},  // only absolute paths resolve ".."
        {"/private/nonexistent-xyz/q", "/private/nonexistent-xyz/q"},
        {"/private/tmp", "/tmp"},  // the rest names an existing item
        {"/private", "/private"},
    };
    for (const auto& c : cases) EXPECT_EQ(Paths::standardizePath(c.in), c.out) << c.in;
}

TEST(Paths, Components)
{
    // The root is its own parent and its own last component.
    EXPECT_EQ(Paths::parentPath("/"), "/");
    EXPECT_EQ(Paths::parentPath("/Volumes"), "/");
    EXPECT_EQ(Paths::parentPath("/Volumes/Data/x"), "/Volumes/Data");
    EXPECT_EQ(Paths::lastComponent("/Volumes/Data/"), "Data");
    EXPECT_EQ(Paths::lastComponent("/"), "/");
    EXPECT_EQ(Paths::join("/", "a"), "/a");
    EXPECT_EQ(Paths::join("/a/", "b"), "/a/b");
    EXPECT_TRUE(Paths::isSameOrBelow("/a/b", "/a"));
    EXPECT_TRUE(Paths::isSameOrBelow("/a", "/a"));
    // Ancestry compares whole components, so "/ab" is not below "/a".
    EXPECT_FALSE(Paths::isSameOrBelow("/ab", "/a"));
    EXPECT_TRUE(Paths::isSameOrBelow("/x", "/"));
}

TEST(Paths, DisplayKeepsInvalidBytesVisible)
{
    const std::string bytes = "bad\xff name";
    const QString shown = Paths::display(bytes);
    // The invalid 0xff byte shows as U+FFFD while the text around it is kept.
    EXPECT_TRUE(shown.contains(QChar(0xFFFD)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" name")));
}

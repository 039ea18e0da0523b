// Recording an entry below a known place: reached as FileOperations reaches it again, so what is
// recorded through a link or from outside the place is nothing at all.
#include "platform/FileOperations.h"
#include "platform/WalkedItem.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using TestEnvironment::writeFile;

TEST(WalkedItem, BelowReachesTheEntryFromItsRootWithoutLinks)
{
    const std::string root = TestEnvironment::scratch("root");
    const std::string outside = TestEnvironment::scratch("outside");
    const std::string linkedRoot = TestEnvironment::scratch("links") + "/root";
    writeFile(root + "/Default/History", "h");
    writeFile(outside + "/Cookies", "c");
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/Default/Network").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/Default/Linked").c_str()), 0);
    ASSERT_EQ(::symlink(root.c_str(), linkedRoot.c_str()), 0);
    struct Case {
        std::string root, path;
        bool recorded;
    };
    const Case cases[] = {
        {root, root + "/Default/History", true},
        {linkedRoot, linkedRoot + "/Default/History", true},  // a link at the root itself is followed
        {root, root + "/Default/Linked", true},                // the entry may be a link: it is taken as one
        {root, root + "/Default/Network/Cookies", false},      // a link on the way is not
        {root, root + "/Default/missing", false},
        {root, root, false},
        {root, root + "/..", false},
        {root, root + "/Default/..", false},
        {root, outside + "/Cookies", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<WalkedItem> item = WalkedItem::below(c.root, c.path);
        ASSERT_EQ(item.has_value(), c.recorded);
        if (!item) continue;
        struct stat st;
        ASSERT_EQ(::lstat(c.path.c_str(), &st), 0);
        EXPECT_EQ(item->identity, FileIdentity::of(st));
        EXPECT_EQ(item->type, st.st_mode & S_IFMT);
        EXPECT_EQ(item->root, c.root);
        EXPECT_TRUE(FileOperations::shared().isUnchanged(*item));
    }
}

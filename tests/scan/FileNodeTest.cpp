/*
 * Tests FileNode and its FileTree: creating nodes, identity by id, adding and attaching children,
 * size recalculation, stable size sorting and the sorted flag, paths built from the parent chain,
 * folder lookup by path, the deletion mark, and chains deep enough to need non-recursive code.
 * Nodes behave as handles. Copies compare equal, and a held node keeps its tree and its ancestors
 * alive after the root handle is gone.
 */
#include "scan/FileNode.h"

#include <gtest/gtest.h>
#include <unordered_set>

namespace {
// Child names in list order, used to check the result of a sort.
std::vector<std::string> childNames(const FileNode& folder)
{
    std::vector<std::string> out;
    for (FileNode c : folder.children()) out.emplace_back(c.name());
    return out;
}
}  // namespace

TEST(FileNode, CreationAndChildListPresence)
{
    // The last argument is the size; a folder starts with an empty child list, and a file has none
    // at all.
    FileNode folder = FileNode::create("Data", "/Volumes/Data", true, 0);
    FileNode file = FileNode::create("a.txt", "/tmp/a.txt", false, 12);
    ASSERT_TRUE(folder.children().has_value());
    EXPECT_TRUE(folder.children().empty());
    EXPECT_FALSE(file.children().has_value());
    EXPECT_EQ(file.size(), 12u);
    // Only folders count the files below them, so a file's fileCount is 0.
    EXPECT_EQ(file.fileCount(), 0);
    EXPECT_FALSE(file.parent().has_value());
    EXPECT_FALSE(folder.markedForDeletion());
    EXPECT_FALSE(folder.isSorted());
    EXPECT_EQ(folder.path(), "/Volumes/Data");
    EXPECT_EQ(folder.name(), "Data");
}

TEST(FileNode, IdentityIsTheIdAlone)
{
    FileNode a = FileNode::create("x", "/x", false, 1);
    FileNode b = FileNode::create("x", "/x", false, 1);
    // Two nodes with equal name, path and size still differ, because equality and hashing use the
    // id alone.
    EXPECT_NE(a, b);
    EXPECT_NE(a.id(), b.id());
    FileNode again = a;
    EXPECT_EQ(again, a);
    // The set holds a and b; again hashes and compares as a does.
    std::unordered_set<FileNode> set{a, b, again};
    EXPECT_EQ(set.size(), 2u);
    // Nodes of one tree get ids of their own too.
    FileNode c1 = a.tree().createNode("y", "/y", false, 0);
    EXPECT_NE(c1.id(), a.id());
}

TEST(FileNode, RecalculateSizeCountsFilesAndIgnoresEmptyFolders)
{
    FileNode root = FileNode::create("r", "/r", true, 0);
    FileNode onlyEmpty = root.addChild("onlyEmpty", true, 0);
    onlyEmpty.addChild("empty", true, 0);
    FileNode mixed = root.addChild("mixed", true, 0);
    mixed.addChild("ten", false, 10);
    mixed.addChild("empty", true, 0);
    FileNode file = root.addChild("file", false, 7);

    file.recalculateSize();  // nothing for a file
    EXPECT_EQ(file.size(), 7u);
    EXPECT_EQ(file.fileCount(), 0);

    // Recalculation sums sizes and counts files up the tree, and folders add nothing of their own.
    // So onlyEmpty stays at 0 bytes and 0 files, while root gets 10 + 7 = 17 bytes from two files.
    root.recalculateSize();
    EXPECT_EQ(onlyEmpty.size(), 0u);
    EXPECT_EQ(onlyEmpty.fileCount(), 0);
    EXPECT_EQ(mixed.size(), 10u);
    EXPECT_EQ(mixed.fileCount(), 1);
    EXPECT_EQ(root.size(), 17u);
    EXPECT_EQ(root.fileCount(), 2);
}

TEST(FileNode, SortIsStableAndOnlyRedoneAfterRecalculation)
{
    FileNode root = FileNode::create("r", "/r", true, 0);
    const std::pair<const char*, uint64_t> sizes[] = {{"a", 5}, {"b", 9}, {"c", 5}, {"d", 9}};
    // Two pairs of equal sizes (5 and 9), so the order within each pair shows whether the sort is
    // stable.
    for (auto [name, size] : sizes) root.addChild(name, false, size);
    FileNode sub = root.addChild("sub", true, 0);
    sub.addChild("small", false, 1);
    sub.addChild("big", false, 2);
    root.recalculateSize();
    root.sortBySize();
    // Descending size, with ties kept in insertion order: b and d (9), then a and c (5), then sub
    // (3).
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"b", "d", "a", "c", "sub"}));
    EXPECT_EQ(childNames(sub), (std::vector<std::string>{"big", "small"}));
    EXPECT_TRUE(root.isSorted());
    EXPECT_TRUE((*root.children().begin()).isSorted());  // files become sorted too

    // A size change after sorting leaves the order until the next recalculation.
    FileNode c = root.children().toVector()[3];
    ASSERT_EQ(c.name(), "c");
    // setSize does not clear the sorted flag, so the next sortBySize leaves the order as it is.
    c.setSize(100);
    root.sortBySize();
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"b", "d", "a", "c", "sub"}));
    root.recalculateSize();
    // Recalculation clears the flag on root and on sub alike.
    EXPECT_FALSE(root.isSorted());
    EXPECT_FALSE(sub.isSorted());
    root.sortBySize();
    // c now has 100 bytes, so it leads.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"c", "b", "d", "a", "sub"}));
}

TEST(FileNode, AHeldNodeKeepsItsTreeAndParentChain)
{
    std::optional<FileNode> leaf;
    {
        FileNode root = FileNode::create("Data", "/Volumes/Data", true, 0);
        // root goes out of scope at the end of this block; the leaf handle alone keeps the tree
        // and its chain alive.
        leaf = root.addChild("x", true, 0).addChild("y.txt", false, 3);
    }
    ASSERT_TRUE(leaf->parent().has_value());
    EXPECT_EQ(leaf->parent()->name(), "x");
    EXPECT_EQ(leaf->parent()->parent()->path(), "/Volumes/Data");
    EXPECT_FALSE(leaf->parent()->parent()->parent().has_value());
    EXPECT_EQ(leaf->path(), "/Volumes/Data/x/y.txt");
}

TEST(FileNode, PathsFollowTheParentChainOrKeepTheBuildersPath)
{
    // A root of "/" does not double the separator, so its child's path is "/Applications".
    FileNode top = FileNode::create("/", "/", true, 0);
    FileNode apps = top.addChild("Applications", true, 0);
    EXPECT_EQ(apps.path(), "/Applications");
    EXPECT_EQ(apps.parent(), top);

    // A trailing slash on the parent's path is not doubled either.
    FileNode trailing = FileNode::create("x", "/tmp/x/", true, 0);
    EXPECT_EQ(trailing.addChild("a", false, 0).path(), "/tmp/x/a");

    FileNode data = FileNode::create("Data", "/Volumes/Data", true, 0);
    // With an explicit path, the child keeps that path even when it lies outside the parent's
    // path.
    FileNode other = data.addChild("odd", "/elsewhere/odd", false, 1);
    EXPECT_EQ(other.path(), "/elsewhere/odd");
    EXPECT_EQ(data.addChild("same", "/Volumes/Data/same", false, 1).path(), "/Volumes/Data/same");

    // Names are bytes: a name that is not UTF-8 comes back as it went in.
    const std::string latin1 = "caf\xe9";
    EXPECT_EQ(data.addChild(latin1, false, 0).path(), "/Volumes/Data/" + latin1);
}

TEST(FileNode, BuildingByPathAfterAWalk)
{
    FileNode root = FileNode::create("Library", "/Library", true, 0);
    FileNode a = root.addChild("A", true, 0);
    a.addChild("f", false, 4);
    FileTree& tree = root.tree();
    // folderAtPath finds folders by full path, including ones added after the tree was built.
    EXPECT_EQ(tree.folderAtPath("/Library"), root);
    EXPECT_EQ(tree.folderAtPath("/Library/A"), a);
    EXPECT_FALSE(tree.folderAtPath("/Library/A/f").has_value());  // folders only
    EXPECT_FALSE(tree.folderAtPath("/Library/B").has_value());

    // A new entry below an existing folder.
    FileNode b = tree.folderAtPath("/Library/A")->addChild("B", true, 0);
    b.addChild("g", false, 6);
    EXPECT_EQ(tree.folderAtPath("/Library/A/B"), b);

    // A folder made for a path whose parent is unknown stays outside until attached.
    FileNode loose = tree.createNode("Z", "/Library/Y/Z", true, 0);
    EXPECT_FALSE(loose.parent().has_value());
    // A loose node can be found by path before it has any parent.
    EXPECT_EQ(tree.folderAtPath("/Library/Y/Z"), loose);
    FileNode y = root.addChild("Y", true, 0);
    EXPECT_TRUE(y.appendChild(loose));
    EXPECT_EQ(loose.parent(), y);
    // After it is attached, the node keeps the path it was created with.
    EXPECT_EQ(loose.path(), "/Library/Y/Z");
    EXPECT_FALSE(y.appendChild(loose));         // already listed
    EXPECT_FALSE(loose.appendChild(root));       // would make a cycle
    EXPECT_FALSE(root.appendChild(FileNode::create("q", "/q", false, 0)));  // another tree

    // A file as parent: the node gets the parent but the file gets no list.
    FileNode file = a.children().toVector()[0];
    FileNode orphan = tree.createNode("h", "/Library/A/f/h", false, 1);
    // appendChild to a file succeeds and sets the parent, but the file has no list to add to. So h
    // is in no child list, and its size is never counted.
    EXPECT_TRUE(file.appendChild(orphan));
    EXPECT_EQ(orphan.parent(), file);
    EXPECT_FALSE(file.children().has_value());

    root.recalculateSize();
    root.sortBySize();
    // 10 = f (4) + g (6); h's 1 byte under the file is left out, and the two files counted are f
    // and g.
    EXPECT_EQ(root.size(), 10u);
    EXPECT_EQ(root.fileCount(), 2);
    // A with 10 bytes comes before Y with 0.
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"A", "Y"}));
}

TEST(FileNode, DeleteMarkIsItsOwnBit)
{
    FileNode root = FileNode::create("r", "/r", true, 0);
    FileNode f = root.addChild("f", false, 1);
    // The mark and the sorted flag do not affect each other: sorting leaves the mark set, and
    // clearing the mark leaves the node sorted.
    f.setMarkedForDeletion(true);
    root.recalculateSize();
    root.sortBySize();
    EXPECT_TRUE(f.markedForDeletion());
    EXPECT_TRUE(f.isSorted());
    f.setMarkedForDeletion(false);
    EXPECT_FALSE(f.markedForDeletion());
    EXPECT_TRUE(f.isSorted());
}

TEST(FileNode, DeepChainsNeedNoRecursion)
{
    // Deep enough to overflow any stack if recalculation, sorting, paths or teardown recursed.
    constexpr int kDepth = 200000;
    std::optional<FileNode> bottom;
    {
        FileNode root = FileNode::create("deep", "/deep", true, 0);
        FileNode at = root;
        // Each step adds one folder named d, so every level adds "/d" to the path.
        for (int i = 0; i < kDepth; ++i) at = at.addChild("d", true, 0);
        at.addChild("f", false, 42);
        bottom = at;
        root.recalculateSize();
        root.sortBySize();
        EXPECT_EQ(root.size(), 42u);
        EXPECT_EQ(root.fileCount(), 1);
    }
    // 5 + 2 × 200000 = 400005 bytes for the bottom folder's path.
    EXPECT_EQ(bottom->path().size(), std::string("/deep").size() + 2u * kDepth);
    bottom.reset();  // the whole tree goes here
}

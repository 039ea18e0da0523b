// A folder that holds the home folder is judged like the home folder itself: removing it removes
// every file of the user, wherever the home folder lies.
#include "foundation/SafetyChecker.h"

#include <gtest/gtest.h>

TEST(SafetyChecker, FoldersHoldingTheHomeFolderAreBlocked)
{
    using Kind = SafetyChecker::SafetyLevel::Kind;
    ::setenv("HOME", "/data/users/alice", 1);
    const struct {
        const char* path;
        Kind kind;
        const char* message;
    } cases[] = {
        {"/data/users", Kind::blocked, "'users' holds your home folder. Deleting it would remove all your files."},
        {"/data/", Kind::blocked, "'data' holds your home folder. Deleting it would remove all your files."},
        {"/data/users/alice/..", Kind::blocked, "'users' holds your home folder. Deleting it would remove all your files."},
        {"/data/users/alice", Kind::blocked, "'alice' is your home folder. Deleting it would remove all your files."},
        // Neighbours and names that merely begin alike are judged as before.
        {"/data/users/bob", Kind::safe, ""},
        {"/data/users/al", Kind::safe, ""},
        {"/data/users/alice/Downloads/a.dmg", Kind::safe, ""},
    };
    for (const auto& c : cases) {
        const SafetyChecker::SafetyLevel verdict = SafetyChecker::check(c.path);
        EXPECT_EQ(verdict.kind, c.kind) << c.path;
        EXPECT_EQ(verdict.message.toStdString(), c.message) << c.path;
    }
    EXPECT_FALSE(SafetyChecker::isCleanerSafe("/data/users"));
    EXPECT_TRUE(SafetyChecker::isCleanerSafe("/data/users/bob"));
}

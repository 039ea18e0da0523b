// Removal stops at mount points: what is mounted inside an item (a bind mount of a folder kept
// elsewhere, another file system) is not emptied with it. The mounts live in a child process with
// its own mount table, so none outlives the test.
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace FileTest;
using TestEnvironment::writeFile;

TEST(FileOperations, RemovalDoesNotEmptyWhatIsMountedInsideTheItem)
{
    const std::string elsewhere = TestEnvironment::scratch("elsewhere");
    writeFile(elsewhere + "/keep", "keep");
    const std::string item = TestEnvironment::scratch("item");
    writeFile(item + "/own", "own");
    writeFile(item + "/bound/.placeholder", "");
    writeFile(item + "/volume/.placeholder", "");
    writeFile(item + "/deep/er/.placeholder", "");

    const int status = TestEnvironment::runWithPrivateMounts([&] {
        // A bind mount of the same file system, another file system, and a mount given itself.
        if (::mount(elsewhere.c_str(), (item + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", (item + "/volume").c_str(), "tmpfs", 0, nullptr) != 0 ||
            ::mount(elsewhere.c_str(), (item + "/deep/er").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        writeFile(item + "/volume/data", "data");
        FileOperations files;
        const QString whole = files.removeTree(item);
        const QString mountItself = files.removeTree(item + "/deep/er");
        return !whole.isEmpty() && !mountItself.isEmpty() && readFile(elsewhere + "/keep") == "keep" &&
               readFile(item + "/volume/data") == "data" && readFile(item + "/deep/er/keep") == "keep" &&
               !files.exists(item + "/own");
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(elsewhere + "/keep"), "keep");
}

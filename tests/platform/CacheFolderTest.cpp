// Emptying another program's cache folder in place: once a folder is listed, its entries are removed
// through that folder only, whatever is put at its path meanwhile.
#include "platform/CacheFolder.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace FileTest;
using TestEnvironment::writeFile;

namespace {
// The same names in every folder of these tests, so a removal led elsewhere finds its victims.
void fill(const std::string& folder, const std::string& contents)
{
    writeFile(folder + "/a", contents);
    writeFile(folder + "/b", contents);
    writeFile(folder + "/sub/c", contents);
}

struct HookGuard {
    ~HookGuard() { CacheFolder::setListedHookForTests({}); }
};
}  // namespace

TEST(CacheFolder, AFolderSwappedForALinkOnceListedIsEmptiedThroughWhatWasListed)
{
    struct Case {
        const char* name;
        bool keepSubfolders;
        std::string swapped;  // below the cache; "" for the cache itself
        std::vector<std::string> left;  // what stays in the folder that was listed
    };
    const Case cases[] = {
        {"the cache, its entries removed whole", false, "", {}},
        {"the cache, its folders kept", true, "", {"sub"}},
        {"a kept sub-folder", true, "/sub", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cache = TestEnvironment::scratch("cache" + std::to_string(n));
        const std::string other = TestEnvironment::scratch("other" + std::to_string(n++));
        fill(cache, "cache");
        fill(other, "keep");
        HookGuard guard;
        bool swapped = false;
        CacheFolder::setListedHookForTests([&](const std::string& folder) {
            if (folder != cache + c.swapped || swapped) return;
            swapped = true;
            swapForLink(folder, other + c.swapped);
        });

        EXPECT_EQ(CacheFolder::empty(cache, c.keepSubfolders), QString());
        EXPECT_TRUE(swapped);
        for (const char* name : {"/a", "/b", "/sub/c"}) EXPECT_EQ(readFile(other + name), "keep") << name;
        EXPECT_EQ(entriesOf(cache + c.swapped + ".real"), c.left);
        EXPECT_TRUE(isLink(cache + c.swapped));
    }
}

TEST(CacheFolder, AFolderMountedInsideIsLeftAlone)
{
    const std::string cache = TestEnvironment::scratch("cache");
    const std::string elsewhere = TestEnvironment::scratch("elsewhere");
    fill(cache, "x");
    writeFile(cache + "/bound/.keep", "");
    writeFile(elsewhere + "/e", "keep");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        // A bind mount lies on the cache's own file system: only the mount says it is not the cache's.
        if (::mount(elsewhere.c_str(), (cache + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        return CacheFolder::empty(cache, true).isEmpty() && readFile(cache + "/bound/e") == "keep" &&
               entriesOf(cache + "/sub").empty() && !isLink(cache + "/a") && ::access((cache + "/a").c_str(), F_OK) != 0;
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(elsewhere + "/e"), "keep");
}

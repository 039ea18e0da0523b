/*
 * Bodies of the quarantine test helpers: a wait that also fails the running test when it times
 * out, a held folder opened read-only as a directory, a notification counter, and a file-system
 * seam that hands out the test's prefixes before real ones.
 */
#include "QuarantineTestSupport.h"

#include "foundation/NotificationCenter.h"
#include "quarantine/QuarantineService.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace QuarantineTest {

bool waitUntilFinished(const std::function<bool()>& finished)
{
    const bool done = TestEnvironment::waitUntil(finished);
    EXPECT_TRUE(done) << "the store did not finish";
    return done;
}

bool waitLoaded(const QuarantineService& store)
{
    return waitUntilFinished([&store] { return store.isLoaded(); });
}

QuarantineHeldFolder heldFolder(const std::string& dir)
{
    return QuarantineHeldFolder(dir, std::make_shared<UniqueFd>(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

PostCounter::PostCounter()
{
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context_, [this] { ++count_; });
}

std::string SeamFileSystem::newStoredNamePrefix() const
{
    std::lock_guard lock(mutex_);
    // Under the lock each set prefix goes out once and in order, even if store work asks for
    // prefixes concurrently.
    if (nextPrefix_ < prefixes.size()) return prefixes[nextPrefix_++];
    return QuarantineFileSystem::newStoredNamePrefix();
}

}  // namespace QuarantineTest

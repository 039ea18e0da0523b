// Store files the quarantine did not write: a FIFO in place of the manifest or the journal. None may
// stop the store from starting.
#include "QuarantineTestSupport.h"

#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace QuarantineTest;

namespace {
bool isFifo(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
}  // namespace

TEST(QuarantineStoreFiles, AFifoForTheManifestOrJournalIsUnreadableAndKept)
{
    // The manifest: set aside, as any unreadable manifest is.
    const std::string store = TestEnvironment::scratch("store");
    const std::string manifest = store + "/" + QuarantineManifest::kFileName;
    makeFifo(manifest);
    EXPECT_TRUE(returnsWithoutAWriter(manifest, [&] { EXPECT_TRUE(QuarantineService(store).items().empty()); }));
    const std::vector<std::string> entries = entriesOf(store);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].starts_with(QuarantineManifest::kFileName + ".unreadable-")) << entries[0];
    EXPECT_TRUE(isFifo(store + "/" + entries[0]));

    // The journal: kept where it is, as any unreadable journal is.
    const std::string other = TestEnvironment::scratch("other-store");
    const std::string journal = other + "/" + QuarantineManifest::kJournalFileName;
    makeFifo(journal);
    EXPECT_TRUE(returnsWithoutAWriter(journal, [&] { EXPECT_TRUE(QuarantineService(other).items().empty()); }));
    EXPECT_TRUE(isFifo(journal));
}

/*
 * Builds the sentinel at construction: every regular file below the folder is copied into a
 * scratch folder, small ones byte for byte and large ones as holes of the same size, each stamped
 * with fixed access and modification times. The swap renames the folder away and puts a link to
 * the sentinel in its place, either at once or from the walk's listing hook; sentinelUntouched
 * then checks every copy's stamps against those times.
 */
#include "support/LinkSwap.h"

#include "foundation/Paths.h"
#include "scan/UserFolderWalk.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr time_t kRead = 1000000000;
constexpr time_t kWritten = 1500000000;
constexpr off_t kCopiedBytes = 1 << 20;

// A byte copy; a larger file (the tests make them sparse) is copied as a hole of its size.
void copyFile(const std::string& from, const std::string& to)
{
    struct stat st;
    ASSERT_EQ(::stat(from.c_str(), &st), 0) << from;
    std::filesystem::create_directories(Paths::parentPath(to));
    // Files up to 1,048,576 bytes are copied; a larger one becomes an empty file truncated up to
    // its size.
    if (st.st_size <= kCopiedBytes) {
        std::filesystem::copy_file(from, to);
    } else {
        TestEnvironment::writeFile(to, "");
        ASSERT_EQ(::truncate(to.c_str(), st.st_size), 0);
    }
    // Stamped last, since copying or truncating would move the modification time.
    const timespec times[2] = {{kRead, 0}, {kWritten, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}
}  // namespace

LinkSwap::LinkSwap(std::string folder) : folder_(std::move(folder)), sentinel_(TestEnvironment::scratch("sentinel"))
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!e.is_regular_file()) continue;
        const std::string relative = e.path().string().substr(folder_.size() + 1);
        const std::string copy = sentinel_ + "/" + relative;
        copyFile(e.path().string(), copy);
        files_.push_back(copy);
    }
}

LinkSwap::~LinkSwap() { UserFolderWalk::setListingHookForTests({}); }

void LinkSwap::armForWalk()
{
    const std::string parent = Paths::parentPath(folder_);
    UserFolderWalk::setListingHookForTests([this, parent](const std::string& root, std::string_view folder) {
        const std::string listed = folder.empty() ? root : Paths::join(root, folder);
        // Called for every folder a walk lists; an empty `folder` means the root itself, and the
        // swapped_ check keeps it to one swap.
        if (listed == parent && !swapped_) swapNow();
    });
}

void LinkSwap::swapNow()
{
    // Renaming keeps the real contents under another name and frees the folder's name for the
    // link.
    ASSERT_EQ(::rename(folder_.c_str(), (folder_ + ".moved-away").c_str()), 0) << folder_;
    ASSERT_EQ(::symlink(sentinel_.c_str(), folder_.c_str()), 0) << folder_;
    swapped_ = true;
}

bool LinkSwap::sentinelUntouched() const
{
    for (const std::string& file : files_) {
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || st.st_atim.tv_sec != kRead || st.st_mtim.tv_sec != kWritten) {
            ADD_FAILURE() << "sentinel file touched: " << file;
            return false;
        }
    }
    // An empty sentinel reports false, so a fixture with nothing to watch fails.
    return !files_.empty();
}

/*
 * Decides whether a path may be recorded and whether it overlaps the store, comparing both by name
 * and by device and inode. It creates the store folder with owner-only permissions, reads store
 * files up to the manifest size limit, and writes the manifest atomically through the descriptor
 * of the held folder. writeManifest streams the text in pieces and reports its size only after
 * AtomicFile succeeds. The remaining helpers sort folder entries into store files and items, and
 * clamp 64-bit totals.
 */
#include "quarantine/QuarantineStoreSupport.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "platform/FileReading.h"
#include "quarantine/QuarantineManifest.h"

#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace QuarantineStoreSupport {

namespace {
constexpr mode_t kManifestMode = 0600;
constexpr mode_t kStoreFolderMode = 0700;

bool isValidUtf8(const std::string& bytes)
{
    // Decoding and re-encoding give back the same bytes only when the input was valid UTF-8,
    // because invalid sequences are replaced while decoding.
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return text.toUtf8() == QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Two stat results name the same entry when both device and inode match, whatever path reached
// them.
bool sameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}  // namespace

bool isUsablePath(const std::string& path)
{
    // Rejects empty and relative paths, and paths with an embedded NUL, which the C calls would
    // cut short.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return false;
    const std::string last = Paths::lastComponent(path);
    // For example, "/a/.." is refused because its last component is "..".
    return last != "/" && last != "." && last != ".." && isValidUtf8(path);
}

bool touchesStore(const std::string& path, const std::string& store)
{
    // Name checks come first. The standardized path, and the same name under its resolved parent,
    // are each compared both ways against the store and its resolved form. For example, path
    // "/Users" and store "/Users/x/Q" match, because the store lies below the path.
    const std::string lexical = Paths::standardizePath(path);
    const std::string parent = Paths::parentPath(lexical);
    std::vector<std::string> candidates{lexical};
    if (const std::string real = Paths::resolved(parent); !real.empty())
        candidates.push_back(Paths::join(real, Paths::lastComponent(lexical)));
    std::vector<std::string> stores{store};
    const std::string realStore = Paths::resolved(store);
    if (!realStore.empty()) stores.push_back(realStore);
    for (const std::string& c : candidates)
        for (const std::string& s : stores)
            if (Paths::isSameOrBelow(c, s) || Paths::isSameOrBelow(s, c)) return true;

    struct stat storeSt;
    // When the store cannot be stat'ed, the identity checks cannot run, and the path counts as not
    // touching it.
    if (::stat(store.c_str(), &storeSt) != 0) return false;
    // Walks from the path's parent up to "/", catching a parent that is the store itself reached
    // under another name.
    for (std::string p = parent; !p.empty(); p = Paths::parentPath(p)) {
        struct stat st;
        if (::stat(p.c_str(), &st) == 0 && sameEntry(st, storeSt)) return true;
        if (p == "/") break;
    }
    struct stat pathSt;
    // A folder named by the path that is, by identity, an ancestor of the resolved store also
    // holds the store. lstat is used so that a link at the path is not followed.
    if (::lstat(path.c_str(), &pathSt) == 0 && S_ISDIR(pathSt.st_mode) && !realStore.empty()) {
        for (std::string a = realStore; !a.empty(); a = Paths::parentPath(a)) {
            struct stat st;
            if (::stat(a.c_str(), &st) == 0 && sameEntry(st, pathSt)) return true;
            if (a == "/") break;
        }
    }
    return false;
}

QString makeStoreFolder(const QuarantineFileSystem& files, const std::string& dir)
{
    const QString error = files.makeFolder(dir, kStoreFolderMode);
    struct stat st;
    // Only an existing real folder owned by this user is tightened. Permission bits, including
    // setuid, setgid and sticky, are compared against 0700. The makeFolder error is returned
    // unchanged either way.
    if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) != kStoreFolderMode)
        ::chmod(dir.c_str(), kStoreFolderMode);
    return error;
}

int readWhole(const QuarantineFileSystem& files, const std::string& path, std::string& out)
{
    const int err = files.readStoreFile(path, QuarantineManifest::fileSizeLimit(), out);
    // Where the store's folder is not a folder (a file in its place), none of its files is there:
    // nothing to set aside, and nothing that a save would overwrite.
    return err == ENOTDIR ? ENOENT : err;
}

QString readError(int err) { return QString::fromStdString(FileReading::errorText(err)); }

QString writeManifest(const QuarantineHeldFolder& folder, const QuarantineItemList& items, uint64_t& written)
{
    if (QString why = folder.unusableWhy(); !why.isEmpty()) return why;
    // Written a piece at a time: a list of a million records is never held as one text.
    uint64_t bytes = 0;
    // The new text goes to the temporary's descriptor piece by piece; each piece is written whole,
    // and a failure becomes the errno text that the sink returns.
    const QString error = AtomicFile::writeAt(
        folder.fd(), QuarantineManifest::kFileName, Paths::join(folder.path(), QuarantineManifest::kFileName),
        [&](int fd) {
            return QuarantineManifest::writeText(items, [fd](std::string_view piece) {
                const int err = FileOperations::writeAll(fd, piece);
                return err ? FileOperations::errnoText(err) : QString();
            }, bytes);
        },
        kManifestMode, QuarantineManifest::kPreviousFileName);
    // written changes only on success, so after a failed save the caller keeps the last size it
    // knew.
    if (error.isEmpty()) written = bytes;
    return error;
}

bool isStoreFile(const std::string& name)
{
    using namespace QuarantineManifest;
    // Each own file counts by its exact name or as a set-aside copy carrying the ".unreadable-"
    // suffix; a save's temporaries start with a dot before the manifest name.
    for (const std::string& own : {kFileName, kPreviousFileName, kJournalFileName})
        if (name == own || name.starts_with(own + ".unreadable-")) return true;
    return name.starts_with("." + kFileName + ".tmp-");
}

uint64_t addSaturating(uint64_t total, uint64_t size)
{
    // Clamps instead of wrapping: max - 1 plus 5 gives max.
    return size > std::numeric_limits<uint64_t>::max() - total ? std::numeric_limits<uint64_t>::max() : total + size;
}

int64_t byteCountForText(uint64_t bytes)
{
    // Counts above the int64_t maximum become that maximum, so the signed byte count can never
    // turn negative.
    return bytes > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                               : static_cast<int64_t>(bytes);
}

}  // namespace QuarantineStoreSupport

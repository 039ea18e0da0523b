/*
 * Caches one computed feature print per image file, as a binary property list in a private folder
 * under the cache home, named by the SHA-256 of the image's path. cachedFeaturePrint reuses a
 * stored print only while the stored schema, revision, size and modification time still match.
 * Otherwise it computes a fresh print and writes it atomically, creating the folder when the first
 * write fails. prune trims the folder to a count of entries, least recently modified first;
 * currentSize sums what is stored; clear removes the folder and recreates it.
 */
#include "similarphotos/FeaturePrintCache.h"

#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/LinuxPlaces.h"
#include "platform/PropertyList.h"
#include "platform/UniqueFd.h"

#include <QVariantMap>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const QString kSchemaKey = QStringLiteral("schema");
const QString kRevisionKey = QStringLiteral("revision");
const QString kSizeKey = QStringLiteral("size");
const QString kMtimeKey = QStringLiteral("mtime");
const QString kPrintDataKey = QStringLiteral("printData");
constexpr mode_t kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;

// The cache folder's base: $XDG_CACHE_HOME (~/.cache when unset or relative). Should it name the
// home folder itself, the default stands in: our files never go straight into the home folder.
std::string cacheHome()
{
    const std::string cache = LinuxPlaces::place(LinuxPlaces::Kind::cache);
    return cache.empty() ? Paths::join(Paths::homeDirectory(), ".cache") : cache;
}

// Whole file, refusing links, anything but a regular file, and files above `limit` bytes.
std::optional<QByteArray> readSmallFile(const std::string& path, int64_t limit)
{
    // O_NOFOLLOW makes the open fail on a symbolic link. O_NONBLOCK keeps the open from waiting on
    // a FIFO, which the regular-file check then refuses.
    const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    const int fd = file.get();
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // Reads exactly the size fstat reported, retrying after EINTR. An end of file or an error
    // before that many bytes gives no result, and bytes added after the fstat are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += n;
    }
    return bytes;
}

// The names directly in `folder`; none when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::string& folder)
{
    // An empty folder gives an empty list, which is distinct from the nullopt of a folder that
    // cannot be opened.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

QString sha256Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest as lowercase hex, 64 characters for SHA-256, so the same path always maps to the
    // same file name.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex();
}
}  // namespace

std::string FeaturePrintCache::folderPath() { return Paths::join(cacheHome(), kFolderName); }

std::string FeaturePrintCache::cacheFilePath(const std::string& imagePath)
{
    return Paths::join(folderPath(), sha256Hex(imagePath).toStdString() + ".fp");
}

std::optional<FeaturePrintCache::Entry> FeaturePrintCache::read(const std::string& cacheFile)
{
    const auto bytes = readSmallFile(cacheFile, kMaxFileSize);
    if (!bytes) return std::nullopt;
    const auto parsed = PropertyList::parse(*bytes);
    if (!parsed || parsed->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = parsed->toMap();
    auto has = [&](const QString& key, QMetaType::Type type) { return map.contains(key) && map.value(key).typeId() == type; };
    // Every field must be present with exactly the expected type; one missing or mistyped field
    // rejects the whole entry, and the caller treats that as a miss.
    if (!has(kSchemaKey, QMetaType::LongLong) || !has(kRevisionKey, QMetaType::LongLong) || !has(kSizeKey, QMetaType::LongLong) ||
        !has(kMtimeKey, QMetaType::Double) || !has(kPrintDataKey, QMetaType::QByteArray))
        return std::nullopt;
    Entry entry;
    entry.schema = map.value(kSchemaKey).toLongLong();
    entry.revision = map.value(kRevisionKey).toLongLong();
    entry.size = static_cast<uint64_t>(map.value(kSizeKey).toLongLong());
    entry.mtime = map.value(kMtimeKey).toDouble();
    entry.printData = map.value(kPrintDataKey).toByteArray();
    return entry;
}

QByteArray FeaturePrintCache::encode(const Entry& entry)
{
    QVariantMap map;
    map.insert(kSchemaKey, QVariant::fromValue<qint64>(entry.schema));
    map.insert(kRevisionKey, QVariant::fromValue<qint64>(entry.revision));
    map.insert(kSizeKey, QVariant::fromValue<quint64>(entry.size));
    map.insert(kMtimeKey, QVariant(entry.mtime));
    map.insert(kPrintDataKey, QVariant(entry.printData));
    return PropertyList::toBinary(map);
}

FeaturePrintCache::Lookup FeaturePrintCache::cachedFeaturePrint(const std::string& imagePath, uint64_t size, int64_t modSeconds,
                                                                int64_t revision, const FeaturePrinter& printer,
                                                                const FileIdentity* expected)
{
    const double mtime = static_cast<double>(modSeconds);
    const std::string file = cacheFilePath(imagePath);
    // A hit needs the same schema, revision and size, and a stored mtime within one second of the
    // file's. For modSeconds 100, a stored 99.5 matches and 98.9 does not. A stored print that
    // fails to decode falls through to a fresh computation, whose write replaces it.
    if (const auto entry = read(file);
        entry && entry->schema == kSchema && entry->revision == revision && entry->size == size && std::abs(entry->mtime - mtime) < 1.0) {
        if (auto print = FeaturePrinter::decode(entry->printData)) return {std::move(print), true};
    }

    std::optional<FeaturePrint> print = printer.compute(imagePath, expected);
    // A print that cannot be computed gives an empty Lookup and writes nothing, so the next call
    // tries again.
    if (!print) return {};
    const QByteArray bytes = encode({kSchema, revision, size, mtime, FeaturePrinter::encode(*print)});
    // AtomicFile::write reports failure with a non-empty message. The second write's result is not
    // checked, so the print is returned as freshly computed whether or not it was stored.
    if (!AtomicFile::write(file, bytes, kFileMode).isEmpty()) {
        // Most likely the folder is missing (first use, or emptied by the settings): make it once.
        if (FileOperations::shared().makeFolder(Paths::parentPath(file), kFolderMode).isEmpty())
            AtomicFile::write(file, bytes, kFileMode);
    }
    return {std::move(print), false};
}

void FeaturePrintCache::prune(int64_t limit)
{
    const std::string folder = folderPath();
    AtomicFile::removeLeftoversIn(folder);  // prints whose writing a kill cut short
    const auto names = listNames(folder);
    // Every entry in the folder counts, whatever its name or kind. With a limit of 1000 and 1003
    // entries, excess is 3, and the three least recently modified are removed. Entries whose lstat
    // fails drop out of both the count and the removal.
    if (!names || static_cast<int64_t>(names->size()) <= limit) return;
    struct Aged {
        std::string path;
        timespec mtime;
    };
    std::vector<Aged> aged;
    aged.reserve(names->size());
    for (const std::string& name : *names) {
        const std::string path = Paths::join(folder, name);
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) aged.push_back({path, st.st_mtim});
    }
    const int64_t excess = static_cast<int64_t>(aged.size()) - limit;
    if (excess < 1) return;
    // Orders by seconds, then nanoseconds; the stable sort keeps listing order among equal times.
    std::stable_sort(aged.begin(), aged.end(), [](const Aged& a, const Aged& b) {
        return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
    });
    const FileOperations& files = FileOperations::shared();
    for (int64_t i = 0; i < excess; ++i) files.removeTree(aged[static_cast<size_t>(i)].path);
}

uint64_t FeaturePrintCache::currentSize()
{
    const std::string folder = folderPath();
    const auto names = listNames(folder);
    if (!names) return 0;
    uint64_t total = 0;
    for (const std::string& name : *names) {
        struct stat st;
        // lstat measures links themselves, not their targets; a folder that cannot be listed
        // counts as 0.
        if (::lstat(Paths::join(folder, name).c_str(), &st) == 0 && st.st_size > 0) total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

void FeaturePrintCache::clear()
{
    const std::string home = Paths::homeDirectory();
    if (home.empty() || home == "/") {
        Log::notice(Log::cleaner(), QStringLiteral("Feature-print cache not cleared: the home folder is empty or \"/\""));
        return;
    }
    const std::string folder = folderPath();
    const FileOperations& files = FileOperations::shared();
    // Removal runs only when something, a link included, exists at the path. A removal error is
    // logged, and the folder is then recreated owner-only in every case.
    if (struct stat st; ::lstat(folder.c_str(), &st) == 0)
        if (const QString e = files.removeTree(folder); !e.isEmpty())
            Log::error(Log::cleaner(), QStringLiteral("Feature-print cache: %1").arg(e));
    files.makeFolder(folder, kFolderMode);
}

// The on-disk cache of image feature prints that makes a Similar Photos rescan nearly free: one
// binary property list per picture in $XDG_CACHE_HOME/MirelsCleaner/FeaturePrints (~/.cache when
// unset), named by the SHA-256 of the picture's path. Owned by the similar-photos module; the
// settings screen shows its size and empties it. Static operations only; every failure is a
// miss or is ignored, never an error for the caller. Safe from any thread (distinct pictures).
#pragma once

#include "platform/FeaturePrinter.h"

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class FeaturePrintCache {
public:
    static constexpr std::string_view kFolderName = "MirelsCleaner/FeaturePrints";
    static constexpr int64_t kSchema = 1;
    // A cache file larger than this is not read at all.
    static constexpr int64_t kMaxFileSize = 64 * 1024;
    static constexpr int64_t kPruneLimit = 60000;

    struct Entry {
        int64_t schema = kSchema;
        int64_t revision = 0;
        uint64_t size = 0;
        double mtime = 0;  // seconds since 1970, whole seconds as the walk reports them
        QByteArray printData;
    };
    struct Lookup {
        std::optional<FeaturePrint> print;
        bool fromCache = false;
    };

    static std::string folderPath();
    // folderPath() + "/" + the lower-case hex SHA-256 of the path's bytes + ".fp".
    static std::string cacheFilePath(const std::string& imagePath);

    // The entry in one cache file: none when the file is missing, larger than kMaxFileSize, not a
    // property list, or lacks one of the five keys with its type.
    static std::optional<Entry> read(const std::string& cacheFile);
    static QByteArray encode(const Entry& entry);

    // The print of one picture: from its cache file while that holds schema 1, `revision`, the
    // picture's size and modification time (same whole second) and a valid print; else computed
    // by `printer` and, when that succeeds, written to the cache file (0600, atomically, the
    // folder created 0700 when missing). With `expected`, the picture is read only while it is
    // still the file a walk listed.
    static Lookup cachedFeaturePrint(const std::string& imagePath, uint64_t size, int64_t modSeconds, int64_t revision,
                                     const FeaturePrinter& printer, const FileIdentity* expected = nullptr);

    // Removes the oldest files (by their own modification time) above `limit`; entries whose
    // times cannot be read are neither counted nor removed. Never follows a link.
    static void prune(int64_t limit);
    // The sizes of the folder's direct entries (a link counts as itself); 0 when it cannot be listed.
    static uint64_t currentSize();
    // Removes the folder with everything in it (a linked folder loses the link, never the files it
    // points to) and creates it again, empty, 0700. Refused when the home folder is empty or "/".
    static void clear();
};

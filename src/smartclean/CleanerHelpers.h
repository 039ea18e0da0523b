// The measuring operations every Smart Clean scanner shares: a folder's size, a folder's entries
// as junk items, a list of labelled folders as junk items, the installed applications' bundle
// identifiers, and the two walks. They only read, never follow a symbolic link (attributes are the
// entry's own), and never fail: what cannot be read is absent or 0 bytes. Stateless; any thread.
#pragma once

#include "smartclean/CleanerItem.h"
#include "smartclean/CleanerPlaces.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace CleanerHelpers {
// A property list larger than this counts as absent.
inline constexpr int64_t kMaxPropertyListBytes = 16 * 1024 * 1024;

struct Entry {
    std::string name;
    unsigned char type = 0;  // the listing's d_type; DT_UNKNOWN when the file system does not say
};

// Sum of the sizes of the regular files below `path` (the file's own size for a file); 0 for a
// link, a missing path or a folder that cannot be walked. Stays on one device.
uint64_t directorySize(const std::string& path);
bool isReadable(const std::string& path);
// The folder's immediate entries in directory order, without "." and ".."; nullopt when it cannot
// be listed.
std::optional<std::vector<Entry>> list(const std::string& folder);
// The lower-cased text after the name's last ".", or empty.
std::string lowerExtension(std::string_view name);
// A property-list file's contents; nullopt when it is missing, not a regular file, too large or does
// not parse. Never blocks on a FIFO.
std::optional<QVariant> readPropertyList(const std::string& path);

// The entry's own facts at `path`, plus its size as the scanners measure it.
struct Measured {
    CleanerItem::DiskIdentity identity;
    uint64_t size = 0;
};
// Folder: its folder size; regular file: its size; anything else (a link): 0. nullopt when the
// entry is gone.
std::optional<Measured> measure(const std::string& path);

// Each immediate entry of `folder` whose size is at least `minSize`; hidden names are skipped,
// except ".Trash", and so are the names in `excludeNames`.
std::vector<CleanerItem::Found> scanDirectoryContents(const std::string& folder, uint64_t minSize,
                                                      const std::set<std::string>& excludeNames);
// Each readable labelled path, reached from its base folder without a link, whose size is greater
// than `minSize`, as a folder item.
std::vector<CleanerItem::Found> scanNamedPaths(const std::vector<CleanerPlaces::Named>& paths, uint64_t minSize,
                                               const QString& icon);
// "CFBundleIdentifier" of every "*.app" directly in the two Applications folders.
std::set<std::string> installedAppBundleIds(const CleanerPlaces& places);

// Walks below `root` in directory order, a folder's contents right after it, skipping hidden
// entries and never entering a link nor a folder of `skipped` (those are not visited either).
// `visit(path, name, isFolder)` returns false to stop the walk.
void walkVisible(const std::string& root,
                 const std::function<bool(const std::string& path, const std::string& name, bool isFolder)>& visit,
                 const std::vector<std::string>& skipped = {});
}  // namespace CleanerHelpers

// The measuring operations and walks every Smart Clean scanner shares: a folder's entries as junk
// items, a list of labelled folders as junk items, the installed applications' bundle identifiers,
// and the walks themselves. Every folder of the user's is read through UserFolderWalk (opened below
// the folder that listed it, never through a link, and only while it is the folder that was
// listed), and each finding carries what that walk saw of it, which the cleanup holds it against.
// They only read and never fail: what cannot be read is absent or 0 bytes. Stateless; any thread.
#pragma once

#include "scan/UserFolderWalk.h"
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

// The folder's immediate entries in directory order, without "." and ".."; nullopt when it cannot
// be listed. Only for the Applications folders, whose bundles may be links.
std::optional<std::vector<Entry>> list(const std::string& folder);
// The lower-cased text after the name's last ".", or empty.
std::string lowerExtension(std::string_view name);
// A property-list file's contents; nullopt when it is missing, not a regular file, too large or does
// not parse. Never blocks on a FIFO.
std::optional<QVariant> readPropertyList(const std::string& path);

// One entry as a walk met it, valid while the visit runs.
struct Seen {
    const UserFolderWalk& walk;
    const UserFolderWalk::Entry& entry;

    std::string path() const { return walk.pathOf(entry); }
    // A finding of this entry, with what the walk saw of it.
    CleanerItem::Found finding(QString name, uint64_t size, bool isDirectory, QString icon) const;
};

// The entry's size as the scanners measure it: a folder's regular files (on its own device; the
// folder opened below the one that listed it), a regular file's size, 0 for anything else (a
// link) or a folder that cannot be read. nullopt when a folder is gone or is not the one listed.
std::optional<uint64_t> measure(const UserFolderWalk::Entry& entry);
// The property list `name` inside the listed folder `entry`, reached like measure() does.
std::optional<QVariant> readPropertyListIn(const UserFolderWalk::Entry& entry, const std::string& name);

// What a walk does after a visit: go into the entry (a folder on the walk's device), pass it by,
// or stop.
enum class Step { enter, pass, stop };
// Walks below `root` (a link there is followed, once): each folder's entries in listing order,
// then its subfolders in that order; a folder is entered when its visit says so. `wants`, when
// given, passes entries by before anything is read of them (UserFolderWalk::Options::wants).
// False when the root cannot be opened as a folder.
using Wants = std::function<bool(std::string_view name, unsigned char type)>;
bool walk(const std::string& root, const std::function<Step(const Seen&)>& visit, Wants wants = {});
// The immediate entries of `folder`, in listing order.
bool eachEntry(const std::string& folder, const std::function<void(const Seen&)>& visit);
// Walks below `root` skipping hidden entries and the folders of `skipped` (neither visited nor
// entered), entering every other folder of the root's device. `visit` returns false to stop.
// With `fileNamed`, only the files (and links) whose name it takes are visited.
void walkVisible(const std::string& root, const std::function<bool(const Seen&)>& visit,
                 const std::vector<std::string>& skipped = {},
                 const std::function<bool(std::string_view name)>& fileNamed = {});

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
}  // namespace CleanerHelpers

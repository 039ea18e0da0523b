// A home folder full of junk for the Smart Clean tests (engine and screens): files of exact sizes
// (sparse, so a 100 MiB file costs nothing), folders, links, application bundles and modification
// times, in the macOS layout the categories name and in its Linux counterparts.
#pragma once

#include "foundation/Date.h"

#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class JunkHome {
public:
    // Over the test's home folder unless given another root.
    explicit JunkHome(std::string root = {});

    const std::string& root() const { return root_; }
    // The root followed by "/" and `relative`.
    std::string path(std::string_view relative) const;

    // A file of `size` bytes with its folders; returns its path. `modified` sets its time.
    std::string file(std::string_view relative, uint64_t size, std::optional<Date> modified = {}) const;
    std::string folder(std::string_view relative) const;
    // A symbolic link at `relative` pointing to `target` (absolute, or as given).
    std::string link(std::string_view relative, const std::string& target) const;
    // Sets the modification time of the entry itself (a link is not followed).
    void setModified(std::string_view relative, Date when) const;
    // A property list (XML) with these values.
    std::string plist(std::string_view relative, const QVariantMap& values) const;
    // An application bundle whose Info.plist names `bundleId`.
    std::string app(std::string_view relative, const QString& bundleId) const;

    // A text file with its folders.
    std::string text(std::string_view relative, const std::string& contents) const;

    // The fixture every category finds something in (and, for each, things it must pass over),
    // with "now" at `now`: old entries are 40 days old, recent ones 2 days. macOS layout.
    void fillEveryCategory(Date now) const;
    // The same kinds of junk in the Linux places: the XDG cache, data, config and state folders
    // (with the browsers', package managers' and editors' own folders and large hidden files), the
    // home freedesktop Trash, and user folders named in user-dirs.dirs (French and German names);
    // one desktop application is listed. Expects the XDG variables at their defaults below
    // this home (as the tests and the bench set them).
    void fillLinuxCounterparts(Date now) const;

private:
    std::string root_;
};

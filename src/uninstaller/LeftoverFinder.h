// Decides which files in the user's Library folders and in their Linux counterparts (the XDG
// folders, ~/.var/app, ~/snap, the user's copies of desktop files) belong to an application, and
// measures them. A leftover is offered for one application only: every candidate is a claim with
// the length of what matched, and after discovery a path claimed by several applications goes to
// the longest match, on a tie to none. Stateless; called from the uninstaller's scan worker.
#pragma once

#include "uninstaller/InstalledApp.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LeftoverFinder {
public:
    // How an entry name is matched in a row.
    enum class Rule {
        library,         // the identifier on boundaries, or a name by equality, "." or " " prefix or word
        identifierOnly,  // the identifier on boundaries only
        linux,           // the identifier or a name by equality or a "." or " " prefix (no words)
    };

    struct Query {
        QString bundleId;
        QString appName;
        std::string desktopId;  // for the user's copies of the entry; empty for a bundle
    };

    // One entry an application would take, with the length of the identifier or name that matched.
    struct Claim {
        RelatedFile file;
        qsizetype length = 0;
    };

    // The searched folders' entries, listed once and read by every application of one scan (the
    // listing is the expensive part when there are hundreds of apps). Not for use by two threads.
    class Listing {
    public:
        explicit Listing(const std::string& homeDir);
        ~Listing();
        const std::string& homeDir() const { return m_homeDir; }

    private:
        friend class LeftoverFinder;
        struct Folder;
        std::string m_homeDir;
        std::vector<Folder> m_folders;
    };

    // What `query`'s application claims, in row order then listing order, repeated paths dropped.
    static std::vector<Claim> claims(const Query& query, const Listing& listing);
    // The leftovers of one application searched alone: its claims, largest first.
    static std::vector<RelatedFile> findRelatedFiles(const QString& bundleId, const QString& appName,
                                                     const std::string& homeDir, const std::string& desktopId = {});

    // Gives each path to at most one application: the one whose claim is longest, none on a tie,
    // none for an entry named "com.apple.…", and none when it is or holds any application's own
    // files, its own included. `claimsByApp[i]` are application i's claims and `appPaths[i]` the
    // path of its own files (empty for one that only claims, or whose listed path is only its
    // desktop entry). Returns each application's leftovers, largest first.
    static std::vector<std::vector<RelatedFile>> settleOwnership(const std::vector<std::vector<Claim>>& claimsByApp,
                                                                 const std::vector<std::string>& appPaths);

    // The length of the identifier or name by which `item` belongs to the application under
    // `rule`; 0 when it does not.
    static qsizetype matchLength(const QString& item, const QString& bundleId, const QString& appName, Rule rule);
    static bool nameMatches(const QString& item, const QString& bundleId, const QString& appName)
    {
        return matchLength(item, bundleId, appName, Rule::library) > 0;
    }

    // Logical bytes of the files below a folder (a link below counts its own size), hidden entries
    // not counted and hidden folders not entered; no link is followed (a link, or a file, measures
    // 0). Walked below descriptors, so a folder swapped for a link mid-walk is not entered.
    static uint64_t calcDirectorySize(const std::string& path);
    // The item's own size (a link's own, not its target's); 0 when it cannot be read.
    static uint64_t calcFileSize(const std::string& path);

    // Sorts largest first, equal sizes keeping their order.
    static void sortBySize(std::vector<RelatedFile>& files);
};

// The file work of the quarantine store: moves that never replace anything (across volumes by a
// copy that cannot half-happen), removal that never follows a link or enters a mount, sizes that
// do not follow links, and the Trash. One object without state, shared by QuarantineService with
// its worker thread; the virtual calls are the seams tests use to fake a device boundary or make a
// step fail.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

class QuarantineFileSystem {
public:
    enum class MoveStatus {
        moved,
        exists,           // something is already at the target; nothing was changed
        failed,           // nothing was changed (a partial copy is cleaned away)
        movedSourceLeft,  // across volumes: the copy is complete at the target, the source is not gone
    };
    struct MoveResult {
        MoveStatus status = MoveStatus::failed;
        QString error;  // a sentence for the user; empty when moved
    };

    virtual ~QuarantineFileSystem() = default;

    // Moves `from` (a file, link or folder; a link is moved, not followed) to `to`, never replacing
    // an item at `to`. Across volumes it copies under a temporary name in the target folder, keeping
    // links as links, modes, owners and times, renames the copy into place and then removes the source.
    MoveResult move(const std::string& from, const std::string& to) const;

    // Removes a file, a link or a folder with everything in it, never following a link nor
    // entering a mount point. Empty on success; otherwise the first failure (what could be removed
    // is removed).
    QString removeTree(const std::string& path) const;

    // Bytes of a file or link (its own size), or the sum over the non-hidden files and links below a
    // folder; hidden entries are not counted and hidden folders not entered. 0 when nothing is there.
    uint64_t sizeOf(const std::string& path) const;

    // Whether there is an entry at `path` (a link counts, wherever it points).
    bool exists(const std::string& path) const;

    // Creates `folder` with any missing parents; when `mode` is given the folder gets it, also when
    // it existed already. Empty on success.
    QString makeFolder(const std::string& folder, std::optional<mode_t> mode = std::nullopt) const;

    // --- Seams -------------------------------------------------------------------------------
    // Whether the entry at `path` (not what a link points to) is on the file system of `folder`.
    virtual bool onSameDevice(const std::string& path, const std::string& folder) const;
    // Moves `path` to the user's freedesktop Trash; false when it stayed where it was.
    virtual bool moveToTrash(const std::string& path) const;
    // The random part of a stored name: 8 upper-case hexadecimal digits.
    virtual std::string newStoredNamePrefix() const;
    // rename without replacing (renameat2 RENAME_NOREPLACE): 0, or the errno.
    virtual int renameNoReplace(const std::string& from, const std::string& to) const;
    // Copies the bytes of one open regular file into another; empty on success.
    virtual QString copyData(int fromFd, int toFd, const std::string& fromPath) const;
    // Removes the source of a cross-volume move once its copy is in place.
    virtual QString removeMovedSource(const std::string& path) const;

    static QString errnoText(int err);

private:
    int renameSafely(const std::string& from, const std::string& to) const;
    MoveResult moveAcrossDevices(const std::string& from, const std::string& to) const;
    QString copyAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   const std::string& fromPath) const;
};

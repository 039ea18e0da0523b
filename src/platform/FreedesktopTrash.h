// The user's freedesktop Trash (Trash specification 1.0), as the cleanups move items into it: the
// home Trash for items on the home volume, else the volume's own $topdir/.Trash/$uid or
// $topdir/.Trash-$uid. Only Trash folders the user owns and others cannot write are used, none is
// reached through a link, names keep their own bytes, and every failure returns at once. Stateless;
// callers reach it through FileOperations::moveToTrash.
#pragma once

#include "platform/FileSystemId.h"

#include <QString>
#include <string>
#include <sys/stat.h>

namespace FreedesktopTrash {
// Moves the item at the absolute `path` (a link goes as a link) into the Trash, its info file
// written first. Empty on success; otherwise why the item stayed where it was.
QString moveToTrash(const std::string& path);
// The same for the entry `name` of the open folder `parentFd`, which `path` names for the info
// file and the messages: nothing is looked up by path. With `expected`, only that entry (device and
// inode) moves; another one found there, also one put there while it moved, stays and sets `changed`.
QString moveToTrashAt(int parentFd, const std::string& name, const std::string& path, const struct stat* expected = nullptr,
                      bool* changed = nullptr);
// For a move into the Trash that a kill cut short between its info file and its item: removes the
// info files of the item at `path` (in the Trash that move would have used) whose item is not in
// the Trash, also one left empty or cut short, or whose text cannot be read. Nothing else is
// touched. True when every such Trash could be looked at and nothing of that move is left. The
// item's folder is looked for on the file system `folder` (FileSystemId; none recorded: any): a
// folder at that path on another one (its volume away, the mount point left) says nothing of the
// volume's Trash.
bool removeOrphanedInfo(const std::string& path, const FileSystemId& folder);
}  // namespace FreedesktopTrash

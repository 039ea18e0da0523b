/*
 * Builds records: the path-and-identity overload gives a fresh id and derives the display fields,
 * the walked-item overload adds where the walk found the file, and walked() turns a record back
 * into the WalkedItem a removal checks against.
 */
#include "duplicates/DuplicateFile.h"

#include "foundation/Paths.h"

DuplicateFile DuplicateFile::make(std::string path, const FileIdentity& identity)
{
    DuplicateFile f;
    f.id = QUuid::createUuid();
    f.name = Paths::display(Paths::lastComponent(path));
    f.parentDir = Paths::display(Paths::lastComponent(Paths::parentPath(path)));
    // The identity stores nanoseconds; dividing by 1e9 gives seconds, so 1.5e18 ns becomes 1.5e9
    // s.
    f.modDate = Date::fromSecondsSince1970(static_cast<double>(identity.mtimeNs) / 1e9);
    f.identity = identity;
    // Moved in last because the lines above still read `path`.
    f.path = std::move(path);
    return f;
}

DuplicateFile DuplicateFile::make(const WalkedItem& item)
{
    DuplicateFile f = make(item.path, item.identity);
    f.root = item.root;
    f.rootDevice = item.rootDevice;
    f.rootStableId = item.rootStableId;
    f.rootInode = item.rootInode;
    f.links = item.links;
    return f;
}

WalkedItem DuplicateFile::walked() const
{
    return WalkedItem::regularFile(path, root, {rootDevice, rootStableId}, rootInode, identity, links);
}

// The records of Similar Photos: one candidate picture, and one group of look-alike pictures with
// its best photo first. Plain values, made by SimilarPhotosService's scan and read by its screen.
#pragma once

#include "platform/WalkedItem.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <string>
#include <vector>

struct SimilarPhoto {
    QUuid id;
    std::string path;  // as the walk reached it (the file system's bytes)
    std::string name;  // the last path component
    uint64_t size = 0;
    int64_t modDate = 0;  // whole seconds since 1970
    int64_t pixelCount = 0;  // 0 when the dimensions cannot be read
    // Where the walk found it, for every later open and the removal: the root as walked, the
    // root's device and inode, and the file's identity.
    std::string root;
    dev_t rootDevice = 0;
    uint64_t rootStableId = 0;  // FileSystemId::stable of the root's file system
    ino_t rootInode = 0;
    FileIdentity identity;

    // The photo as a removal checks it against what the walk saw.
    WalkedItem walked() const;

    // "" below 1 pixel, "<m> MP" from a million pixels, "<k>K px" below (integer division).
    QString resolutionLabel() const;
    // Records are the same photo when their paths are.
    bool operator==(const SimilarPhoto& other) const { return path == other.path; }
};

struct SimilarPhotoGroup {
    QUuid id;
    std::vector<SimilarPhoto> photos;  // best first

    // The sizes of every photo but the first: what keeping only the best one frees.
    uint64_t wastedSpace() const;
};

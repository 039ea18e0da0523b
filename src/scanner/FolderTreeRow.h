// One line of the scanner's folder list: the child's kind symbol, name, size and (for a folder) a
// chevron, with the reveal and trash actions while it is hovered, and a trash mark once it is
// staged for deletion. A value that lays itself out in a given rectangle and paints there; the
// list (LiveFolderTree) owns the rows, their positions and the pointer.
#pragma once

#include "scan/FileNode.h"

#include <QRectF>
#include <QString>
#include <cstdint>

class QPainter;

class FolderTreeRow {
public:
    FolderTreeRow(FileNode node, uint64_t size, bool isDirectory) : node_(std::move(node)), size_(size), isDirectory_(isDirectory) {}

    const FileNode& node() const { return node_; }
    uint64_t size() const { return size_; }
    bool isDirectory() const { return isDirectory_; }

    // A row is taller while hovered, when its two 18-point action icons show.
    static double height(bool hovered);

    // Where the action icons sit in a row drawn in `rect` (only while hovered).
    struct Actions {
        QRectF reveal;
        QRectF trash;
    };
    Actions actions(const QRectF& rect, bool marked) const;

    // `name` is the node's name as text; `marked` its deletion mark.
    void paint(QPainter& painter, const QRectF& rect, const QString& name, bool hovered, bool marked) const;

    static constexpr double kPadH = 10;
    static constexpr double kPadV = 5;
    static constexpr double kSpacing = 6;
    static constexpr double kIconFrame = 18;

private:
    double trailingWidth(bool hovered, bool marked) const;

    FileNode node_;
    uint64_t size_;
    bool isDirectory_;
};

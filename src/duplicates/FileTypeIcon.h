// The file-type tile of a duplicate group card's header: a symbol and colour chosen by the file
// name's extension, on a faint rounded square. A painter of values, not a widget.
#pragma once

#include "kit/FileKindIcon.h"

#include <QPointF>
#include <QString>

class QPainter;

class FileTypeIcon {
public:
    explicit FileTypeIcon(QString name) : name_(std::move(name)) {}

    // By the lower-cased last extension; any other, or none, gets "doc.fill" in cyan.
    FileKindIcon::Info iconInfo() const;

    static constexpr double kSide = 28;
    // Paints the tile with its top-left corner at `origin`.
    void paint(QPainter& painter, const QPointF& origin) const;

private:
    QString name_;
};

// The file-type tiles of the file lists (quarantine, large files, duplicates): a symbol and colour
// looked up in the list's own table by the file name's last extension, drawn centred on a faint
// rounded square. Pure functions; the rows paint with them.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <initializer_list>
#include <span>

class QPainter;

namespace FileKindIcon {

struct Kind {
    std::initializer_list<const char*> extensions;  // lower case
    const char* symbol;
    QColor (*color)();
};

struct Info {
    QString symbol;
    QColor color;
};

// The text after the last "." of the name's last component, lower-cased; a name with no dot, or
// only a leading one (a hidden file), has none.
QString extension(const QString& fileName);
// The first kind that lists the name's extension, else `fallback`.
Info lookup(const QString& fileName, std::span<const Kind> kinds, const Info& fallback);

struct Look {
    double side;
    double cornerRadius;
    double symbolSize;
    double fillOpacity;    // of the colour behind the symbol
    double symbolOpacity;
};
// The tile with its top-left corner at `origin`.
void paintTile(QPainter& painter, const QPointF& origin, const Info& info, const Look& look);

}  // namespace FileKindIcon

// The small file-type tile at the front of a quarantine row: a symbol and colour chosen by the
// file name's last extension, on a faint rounded square. A painter of values, not a widget: the
// list draws one per visible row.
#pragma once

#include "kit/FileKindIcon.h"

#include <QColor>
#include <QPointF>
#include <QString>

class QPainter;

class QuarantineFileIcon {
public:
    using IconInfo = FileKindIcon::Info;

    explicit QuarantineFileIcon(QString fileName) : fileName_(std::move(fileName)) {}

    // By the lower-cased text after the last dot; folders and unknown kinds get the folder symbol.
    IconInfo iconInfo() const;
    static QString extension(const QString& fileName);

    static constexpr double kSide = 26;
    // Paints the tile with its top-left corner at `origin`.
    void paint(QPainter& painter, const QPointF& origin) const;

private:
    QString fileName_;
};

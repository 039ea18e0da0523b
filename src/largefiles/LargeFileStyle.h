// How a large file is coloured and marked in its row: the size colour and the file-type symbol
// with its colour. Pure functions of the record's values; the row painter draws with them.
#pragma once

#include "kit/FileKindIcon.h"

#include <QColor>
#include <QString>
#include <cstdint>

namespace LargeFileStyle {

using TypeIcon = FileKindIcon::Info;

// Red above 5 GiB, orange above 1 GiB, yellow above 500 MiB, else the accent.
QColor sizeColor(uint64_t bytes);
// By the name's last extension, lower-cased; "doc.fill" in gray for any other or none.
TypeIcon fileTypeIcon(const QString& fileName);

}  // namespace LargeFileStyle

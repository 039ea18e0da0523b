/*
 * Picks the symbol and colour of a file's icon tile from an ordered table of eight kinds matched
 * by the name's extension, falling back to a cyan document symbol. It then paints the tile with
 * one fixed look.
 */
#include "duplicates/FileTypeIcon.h"

#include "kit/SystemColors.h"

#include <array>

namespace {
constexpr FileKindIcon::Look kLook{FileTypeIcon::kSide, 6, 14, 0.1, 0.7};

// Looked up in this order; the first kind listing the extension wins.
const std::array<FileKindIcon::Kind, 8>& kinds()
{
    // Built once on first call and reused afterwards. Unlisted extensions get the fallback given
    // at the lookup.
    static const std::array<FileKindIcon::Kind, 8> table = {{
        {{"zip", "rar", "7z", "tar", "gz"}, "doc.zipper", &SystemColors::yellow},
        {{"dmg", "iso"}, "opticaldiscsymbol", &SystemColors::blue},
        {{"pdf"}, "doc.text.fill", &SystemColors::red},
        {{"mp4", "mov", "avi", "mkv"}, "film", &SystemColors::purple},
        {{"mp3", "wav", "flac", "m4a"}, "music.note", &SystemColors::pink},
        {{"png", "jpg", "jpeg", "gif", "heic", "webp"}, "photo", &SystemColors::green},
        {{"doc", "docx", "pages"}, "doc.richtext", &SystemColors::blue},
        {{"xls", "xlsx", "numbers"}, "tablecells", &SystemColors::green},
    }};
    return table;
}
}  // namespace

FileKindIcon::Info FileTypeIcon::iconInfo() const
{
    return FileKindIcon::lookup(name_, kinds(), {QStringLiteral("doc.fill"), SystemColors::cyan()});
}

// The icon info is looked up again on every paint rather than stored.
void FileTypeIcon::paint(QPainter& painter, const QPointF& origin) const { FileKindIcon::paintTile(painter, origin, iconInfo(), kLook); }

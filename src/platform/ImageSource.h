// Reads image files for Similar Photos and its thumbnails: the pixel count from the file's header
// and a reduced, upright decode. JPEG, PNG, GIF, BMP, WebP and TIFF go through Qt's readers, HEIC,
// HEIF and AVIF through libheif. Stateless; safe to call from many threads at once.
#pragma once

#include "platform/WalkedItem.h"

#include <QImage>
#include <cstdint>
#include <string>

namespace ImageSource {
// The largest decoded image either decoder may allocate. Qt's limit is process-wide, so it is set
// once here, on purpose, for every reader of the program.
constexpr int kAllocationLimitMB = 256;
constexpr int64_t kMaxPixels = int64_t{kAllocationLimitMB} * 1024 * 1024 / 4;

// With `expected` (a file a walk listed), the file is opened without following a link at its name
// and read only when it is still that file (device and inode); otherwise it counts as unreadable.

// Width times height of the file's first image, read from its header without decoding pixels;
// 0 when the file cannot be read, has no size, or the product does not fit.
int64_t pixelCount(const std::string& path, const FileIdentity* expected = nullptr);

// The first image with its stored orientation applied, its longer edge at most `maxPixel` pixels
// (never enlarged). JPEG decodes straight at a reduced scale; nothing is taken from an embedded
// thumbnail. A null image when the file cannot be decoded.
QImage decode(const std::string& path, int maxPixel, const FileIdentity* expected = nullptr);
}  // namespace ImageSource

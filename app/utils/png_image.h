#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace pngimage {

// Reads an 8-bit RGB or RGBA PNG (not interlaced, no transparency chunk, no colour-space
// chunks) with libpng, into exactly the image QImageReader gives for it: RGB32 or ARGB32, the
// same pixels and dots per metre. Any other file, or one libpng stops on, gives nothing; the
// caller then reads it with QImageReader. QImageReader first reads the metadata of every image
// plugin to learn which of them reads PNG, a few milliseconds the splash's banner waited for.
std::optional<QImage> readPlain(const QString& path);

}  // namespace pngimage

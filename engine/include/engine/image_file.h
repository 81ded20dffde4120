#pragma once

#include <QImage>
#include <QString>

#include <optional>

#include "engine/engine_export.h"

namespace engine {

// Reads an image file of the program's own (an asset, the window icon); on any thread. The
// suffix names the format and no other reader is asked: QImageReader otherwise loads every
// image plugin (a dozen libraries) to ask each whether it reads the file, and even with the
// format named it first reads every plugin's metadata to learn which reads PNG. A plain PNG
// (readPlainPng) is read with libpng itself. A null image when the file cannot be read.
ENGINE_EXPORT QImage readImageFile(const QString& path);

// Reads an 8-bit RGB or RGBA PNG (not interlaced, no transparency chunk, no colour-space
// chunks) with libpng, into exactly the image QImageReader gives for it: RGB32 or ARGB32, the
// same pixels and dots per metre. Any other file, or one libpng stops on, gives nothing.
ENGINE_EXPORT std::optional<QImage> readPlainPng(const QString& path);

}  // namespace engine

/*
 * Reads image files, with a direct libpng path for simple PNGs and Qt's reader for the rest. The
 * direct path accepts only 8-bit, non-interlaced RGB or RGBA files without transparency or
 * colour-space chunks, and decodes straight into the QImage's memory. Whatever it declines or
 * fails on comes back as an empty optional, and readImageFile then lets Qt try the same file. The
 * header must be read first, because it sets up the pixel conversion that the row reading relies
 * on.
 */
#include "engine/image_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSysInfo>

#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

namespace engine {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // `info` is still null when creating it failed, and libpng is then given no info pointer to
    // free.
    ~Reader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng's error handler must not return. The jump lands in the latest setjmp, which then yields
// 1, so readHeader or readRows returns false.
void stop(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet(png_structp, png_const_charp) {}

struct Header {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    png_uint_32 dpmX = 0;
    png_uint_32 dpmY = 0;
};

// Only plain objects live across the jump: libpng leaves by longjmp on an error.
bool readHeader(png_structp png, png_infop info, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &h->width, &h->height, &depth, &colour, &interlace, nullptr, nullptr);
    if (depth != 8 || interlace != PNG_INTERLACE_NONE) return false;
    if (colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_RGB_ALPHA) return false;
    // Transparency and colour-space chunks change what Qt's reader makes of the pixels.
    if (png_get_valid(png, info, PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_sRGB | PNG_INFO_iCCP))
        return false;
    // Keeps the sizes within int for QImage; the widest row is 32768 * 4 = 131072 bytes.
    if (h->width == 0 || h->height == 0 || h->width > 32768 || h->height > 32768) return false;
    h->alpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        h->dpmX = x;
        h->dpmY = y;
    }
    // Qt's 32-bit pixels in memory on a little-endian machine: blue, green, red, alpha.
    if (!h->alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Must follow the filler and BGR requests, so that the row size checked next is that of the
    // converted pixels: 100 pixels give 400 bytes for RGB and RGBA alike.
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == png_size_t(h->width) * 4;
}

bool readRows(png_structp png, png_bytepp rows) {
    // Set anew here, since the jump point made in readHeader ended when that function returned.
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Reads on to the end of the file, so an error after the last row also rejects the image.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

std::optional<QImage> readPlainPng(const QString& path) {
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) return std::nullopt;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) return std::nullopt;
    Reader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop, quiet);
    if (!r.png) return std::nullopt;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return std::nullopt;
    png_init_io(r.png, file.get());
    Header h;
    if (!readHeader(r.png, r.info, &h)) return std::nullopt;
    QImage image(int(h.width), int(h.height), h.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    std::vector<png_bytep> rows(h.height);
    // The rows point into the image itself, so libpng writes the pixels in place; the image must
    // not be copied or resized before readRows is done.
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = image.scanLine(int(y));
    if (!readRows(r.png, rows.data())) return std::nullopt;
    // Applied only when both axes are given; otherwise the image keeps QImage's default
    // resolution.
    if (h.dpmX && h.dpmY) {
        image.setDotsPerMeterX(int(h.dpmX));
        image.setDotsPerMeterY(int(h.dpmY));
    }
    return image;
}

QImage readImageFile(const QString& path) {
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "png")
        if (auto image = readPlainPng(path)) return *std::move(image);
    QImageReader reader(path, format);
    // The suffix alone decides the format, in either case ("A.PNG" gives "png"); a JPEG named .png
    // yields a null image.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace engine

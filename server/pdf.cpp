/*
 * Builds a PDF as one string, using the standard Helvetica faces by name so that no font is
 * embedded. Drawing calls append operators to the last page's content, adding a page first when
 * there is none, so a page can no longer be drawn on once the next is started. Text is turned from
 * UTF-8 into one-byte WinAnsi before it is measured or written, so measuring sees the characters
 * that are drawn. At the end the collected pages are wrapped in numbered objects, followed by a
 * table of their byte offsets.
 */
#include "pdf.h"

#include <cstdio>

namespace standin {

namespace {

// Advance widths (1/1000 em) of the printable ASCII characters 32..126.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667, 611, 778,
    722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278,
    278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
// Same order as above, character c at entry c - 32: 'A' (65) is entry 33, 722 here against 667 in
// the regular face.
constexpr short kHelveticaBold[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667, 611, 778,
    722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333,
    278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// One character of UTF-8 text from byte `i` as WinAnsi bytes (Latin-1 range kept; the rupee sign
// as "Rs."; others "?"), appended to `out`; answers the bytes it read. A malformed sequence reads
// one byte, as one "?".
size_t appendWinAnsi(std::string_view utf8, size_t i, std::string &out) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the length; 0 marks a byte that cannot start a character,
    // such as a stray continuation byte.
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > utf8.size()) {
        out += '?';
        return 1;
    }
    // The mask keeps the lead byte's payload bits. For the rupee sign, E2 82 B9, it leaves 2; the
    // loop then makes 0x82 and 0x20b9.
    unsigned code = length == 1 ? c : c & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
        if ((next & 0xc0) != 0x80) {
            out += '?';
            return 1;
        }
        code = (code << 6) | (next & 0x3f);
    }
    if (code == 0x20b9)
        out += "Rs.";
    else if (code == '\t' || code == '\n' || code == '\r')
        out += ' ';
    else if ((code >= 0x20 && code < 0x7f) || (code >= 0xa0 && code <= 0xff))
        out += static_cast<char>(code);
    else
        out += '?';
    return length;
}

std::string toWinAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
        i += appendWinAnsi(utf8, i, out);
    return out;
}

// Width in 1/1000 em (whole units, so that sums compare exactly).
long unitsOf(std::string_view winAnsi, PdfWriter::Font font) {
    const short *table = font == PdfWriter::Font::Bold ? kHelveticaBold : kHelvetica;
    long units = 0;
    // Bytes outside the table count as 556, a digit's width in both faces, so widths of accented
    // text are approximate.
    for (unsigned char c : winAnsi)
        units += c >= 32 && c <= 126 ? table[c - 32] : 556;
    return units;
}

double widthOf(std::string_view winAnsi, double size, PdfWriter::Font font) {
    return static_cast<double>(unitsOf(winAnsi, font)) * size / 1000.0;
}

// A PDF literal string's inside: ( ) \ escaped, bytes above 0x7e as octal escapes.
std::string literal(std::string_view winAnsi) {
    std::string out;
    for (unsigned char c : winAnsi) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char escape[8];
            // Always three octal digits, so a digit that follows is not read as part of the
            // escape: 0xe9 and then '1' give \3511.
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string number(double value) {
    char buffer[32];
    // Fixed notation, since PDF numbers have no exponent form.
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace

void PdfWriter::newPage() { pages_.emplace_back(); }

// x is the left edge, middle or right edge of the text, by align; y is its baseline. "Rs." in the
// regular face is 722 + 500 + 278 = 1500 units, 15 points at size 10, so right-aligned at 500 it
// starts at 485.
void PdfWriter::text(double x, double y, double size, Font font, std::string_view utf8, Align align) {
    if (pages_.empty())
        newPage();
    const std::string encoded = toWinAnsi(utf8);
    const double width = widthOf(encoded, size, font);
    if (align == Align::Center)
        x -= width / 2;
    else if (align == Align::Right)
        x -= width;
    // F1 and F2 must match the names in the page resources that finish writes.
    pages_.back() += "BT /" + std::string(font == Font::Bold ? "F2" : "F1") + " " + number(size) + " Tf " +
                     number(x) + " " + number(y) + " Td (" + literal(encoded) + ") Tj ET\n";
}

void PdfWriter::line(double x1, double y1, double x2, double y2, double width) {
    if (pages_.empty())
        newPage();
    pages_.back() += number(width) + " w " + number(x1) + " " + number(y1) + " m " + number(x2) + " " + number(y2) +
                     " l S\n";
}

double PdfWriter::textWidth(std::string_view utf8, double size, Font font) const {
    return widthOf(toWinAnsi(utf8), size, font);
}

// The longest start of the text, cut before a character's first byte, whose width with "..."
// fits: one pass over the text, each character measured once (every character has a width, so the
// starts' widths only grow and the first that does not fit ends the search).
std::string PdfWriter::fitted(std::string_view utf8, double size, Font font, double maxWidth) const {
    if (textWidth(utf8, size, font) <= maxWidth)
        return std::string(utf8);
    // The same formula as widthOf, so this test and the one above round alike.
    const auto fits = [&](long units) { return static_cast<double>(units) * size / 1000.0 <= maxWidth; };
    const long dots = unitsOf("...", font);
    long units = 0;
    size_t cut = 0;
    std::string piece;
    for (size_t i = 0; i < utf8.size();) {
        // A continuation byte is measured but is never a place to cut, so the kept start does not
        // split a character.
        const bool first = (static_cast<unsigned char>(utf8[i]) & 0xc0) != 0x80;
        if (first) {
            if (!fits(units + dots))
                break;
            // The last start known to fit. "Paper" at size 10 in 20 points, regular face: "P..."
            // is 15.01 wide and fits, "Pa..." is 20.57 and does not, so cut stays 1.
            cut = i;
        }
        piece.clear();
        i += appendWinAnsi(utf8, i, piece);
        units += unitsOf(piece, font);
    }
    // When not even the dots fit, cut is still 0 and the dots alone are returned, wider than
    // maxWidth.
    return std::string(utf8.substr(0, cut)) + "...";
}

// Leaves the pages as they are, so a second call with the same title gives the same bytes.
std::string PdfWriter::finish(std::string_view title) {
    if (pages_.empty())
        newPage();
    const int pageCount = static_cast<int>(pages_.size());
    // Objects: 1 catalog, 2 page tree, 3 and 4 fonts, 5 info, then a page and its content per page.
    const int objectCount = 5 + 2 * pageCount;
    // Indexed by object number; entry 0 stays unused, as object 0 is the head of the free list.
    std::vector<size_t> offsets(objectCount + 1, 0);
    // The bytes above 0x7f in the second line mark the file as binary for programs that move it.
    std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    const auto object = [&](int id, const std::string &body) {
        // Taken before the object is appended, since the table needs the offset of its first byte;
        // the first object starts at 15, right after the header.
        offsets[id] = out.size();
        out += std::to_string(id) + " 0 obj\n" + body + "\nendobj\n";
    };

    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < pageCount; ++p)
        kids += std::to_string(6 + 2 * p) + " 0 R ";
    object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>");
    object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    object(5, "<< /Title (" + literal(toWinAnsi(title)) + ") /Producer (standin-server) >>");
    for (int p = 0; p < pageCount; ++p) {
        const int pageId = 6 + 2 * p;
        object(pageId, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(kPageWidth) + " " +
                           number(kPageHeight) + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
                           std::to_string(pageId + 1) + " 0 R >>");
        // Length counts the page's bytes exactly, including the newline that ends its last
        // operator.
        object(pageId + 1, "<< /Length " + std::to_string(pages_[p].size()) + " >>\nstream\n" + pages_[p] +
                               "endstream");
    }

    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objectCount + 1) + "\n0000000000 65535 f \n";
    for (int id = 1; id <= objectCount; ++id) {
        char entry[32];
        // Each entry must be exactly 20 bytes, the space before the newline included, because
        // readers find entry n by multiplying.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[id]);
        out += entry;
    }
    // Size counts entry 0 too, hence the + 1; startxref gives the offset of the word xref, kept
    // before the table was appended.
    out += "trailer\n<< /Size " + std::to_string(objectCount + 1) + " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace standin

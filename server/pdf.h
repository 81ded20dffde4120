// A small PDF writer: A4 pages of text and lines in the standard Helvetica fonts (not embedded,
// WinAnsi encoding). Text arrives as UTF-8; characters outside the encoding print as "?", and the
// rupee sign as "Rs.".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace standin {

class PdfWriter {
public:
    enum class Font { Regular, Bold };
    enum class Align { Left, Center, Right };

    static constexpr double kPageWidth = 595.28;   // A4 in points
    static constexpr double kPageHeight = 841.89;

    void newPage();
    // Text with its baseline at y (from the page's bottom); x is its left end, centre or right end.
    void text(double x, double y, double size, Font font, std::string_view utf8, Align align = Align::Left);
    void line(double x1, double y1, double x2, double y2, double width = 0.5);
    double textWidth(std::string_view utf8, double size, Font font) const;
    // The text cut with "..." so that it fits in maxWidth.
    std::string fitted(std::string_view utf8, double size, Font font, double maxWidth) const;
    int pageCount() const { return static_cast<int>(pages_.size()); }

    // The whole file. A document without pages gets one empty page.
    std::string finish(std::string_view title);

private:
    std::vector<std::string> pages_;  // content streams
};

}  // namespace standin

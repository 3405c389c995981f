// What the PDF documents of this folder share: the PDF library's document with its failures as
// error numbers, the sheets and the printer's page on them, and the saving in pieces. For the
// .cpp files of this folder only: it includes the library's own header, which no floor above
// sees.
#pragma once

#include <hpdf.h>

#include <functional>
#include <string_view>

#include "printers/page_renderer.h"
#include "printers/pdf_document.h"

namespace quentaro::pdf {

inline constexpr double kPointsPerInch = 72;
// The printer's page: 8 inches wide (80 columns at 10 per inch) and 66 lines of 1/6 inch.
inline constexpr double kFrameWidth = kLineWidthInches * kPointsPerInch;
inline constexpr double kFrameHeight = kLinesPerPage * kPointsPerInch / kLinesPerInch;
inline constexpr double kLineHeight = kPointsPerInch / kLinesPerInch;
inline constexpr double kFontSize = 12;         // Courier at 12 points is 10 characters per inch
inline constexpr double kCourierAdvance = 0.6;  // of the font size, every glyph
inline constexpr double kBaselineInLine = 10;   // leaves the descenders inside the line

struct Sheet {
    double width;
    double height;
};

Sheet sheetOf(Paper paper);

// A new page of the paper's size on which the printer's page (kFrameWidth by kFrameHeight
// points, the origin at its bottom left) is scaled to kPageScale about the centre of the sheet.
HPDF_Page addFramedPage(HPDF_Doc doc, Paper paper);

// A document of the library, its page streams compressed. Every call into the library is
// followed by check(), which throws the RunError of the first failure it reported: 7 when it
// could not get memory, 57 for any other.
class LibraryDocument {
  public:
    LibraryDocument();
    ~LibraryDocument();
    LibraryDocument(const LibraryDocument&) = delete;
    LibraryDocument& operator=(const LibraryDocument&) = delete;

    HPDF_Doc doc() const { return doc_; }
    // One of the standard fonts ("Courier", "Courier-Bold") with the WinAnsi glyphs.
    HPDF_Font font(const char* name);
    void check() const;
    // The properties, then the bytes of the whole document, handed to `out` in pieces.
    void save(const DocumentInfo& info, const std::function<void(std::string_view)>& out);

  private:
    struct Failure {
        int number = 0;
    };
    static void record(HPDF_STATUS error, HPDF_STATUS detail, void* userData);

    Failure failure_;
    HPDF_Doc doc_ = nullptr;
};

}  // namespace quentaro::pdf

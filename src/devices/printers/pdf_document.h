// One PDF document, drawn page by page as the printed pages come (libharu).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "printers/page_renderer.h"

namespace quentaro {

enum class Paper { Letter, A4 };

// "letter" or "a4" in any letter case; false for anything else.
bool parsePaper(std::string_view text, Paper& paper);

// The page of 66 lines and 8 inches is scaled to 95 % and centred on the sheet, so that at
// least a quarter inch stays free on every side, inside what a laser printer cannot print:
// on Letter 0.45 in left and right and 0.275 in at the top and the bottom.
inline constexpr double kPageScale = 0.95;

// What a PDF reader shows as the document's properties; CP437 text.
struct DocumentInfo {
    std::string title;
    std::string author;
};

// The pages in Courier, each line one text run per pitch, so that a text reader (pdftotext,
// a search, an e-mail preview) reads every line as it was printed. Expanded characters are
// drawn taller than the others as well as wider: a blank as wide as the font is high reads
// as a gap between columns, and the company name would come apart into pieces. A failure of
// the PDF library to get memory is error 7, any other failure the printer's I/O error, 57.
class PdfDocument {
  public:
    explicit PdfDocument(Paper paper);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    void addPage(const PrintedPage& page);
    int pageCount() const { return pages_; }
    // The bytes of the whole document, handed to `out` in pieces.
    void save(const DocumentInfo& info, const std::function<void(std::string_view)>& out);

  private:
    struct Library;
    void check() const;

    std::unique_ptr<Library> library_;
    Paper paper_;
    int pages_ = 0;
};

// The error number of a failure the PDF library reports (its error and detail codes): 7 when
// it could not get memory, for itself or for the compression inside it; 57 for any other.
int pdfErrorNumber(unsigned long error, unsigned long detail);

// WinAnsi text for the Courier glyphs of CP437 text: a character the font does not have is
// drawn as a visible stand-in (box-drawing as + - | =, shades as #, the rest as ?).
std::string winAnsiText(std::string_view cp437);

}  // namespace quentaro

// A printer destination for today's printers: each print command becomes one PDF document.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/printer_port.h"
#include "print/page_renderer.h"

namespace quentaro {

// Whether a --printer destination names a PDF file (it ends in ".pdf", any letter case).
bool isPdfDestination(std::string_view destination);

// The PDF document of the pages: Letter sheets, Courier, each page line 1/6 inch high from
// the top edge and the 8-inch line centred. `fit` scales the page to 95 % about its centre,
// so that a printer's unprintable margin loses nothing. Throws RunError 57 when the document
// cannot be made.
std::string renderPdf(const std::vector<PrintedPage>& pages, bool fit);

// The next free name beside NAME.pdf: NAME-0001.pdf, or one above the highest number there.
std::filesystem::path nextNumberedPath(const std::filesystem::path& base);

// beginDocument starts a document, write renders the bytes sent, endDocument writes the pages
// printed so far as the next numbered file beside the destination (through a temporary file,
// never over an existing one). A document that printed nothing (the form feed) writes no
// file. Bytes sent outside a print command make a document of their own, ended with their
// job. A failure to write the file is the printer's I/O error, 57.
class PdfPrinter : public PrinterPort {
  public:
    PdfPrinter(std::filesystem::path destination, bool fit);
    // A document still open is written, so that what was printed is not lost.
    ~PdfPrinter() override;

    void write(std::string_view bytes) override;
    void beginDocument(const SetupRecord& setup) override;
    void endDocument() override;
    void endJob() override;

    // The files written so far, in order.
    const std::vector<std::filesystem::path>& writtenFiles() const { return written_; }

  private:
    std::filesystem::path destination_;
    bool fit_;
    std::optional<PageRenderer> document_;
    bool withoutCommand_ = false;  // the document was begun by a write, not a print command
    std::vector<std::filesystem::path> written_;
};

// What openPrinterDestination gives for a destination ending in ".pdf".
std::unique_ptr<PrinterPort> openPdfPrinter(const std::filesystem::path& destination, bool fit);

}  // namespace quentaro

#include "printers/pdf_document.h"

#include <hpdf.h>

#include <algorithm>

#include "console/cp437.h"
#include "model/errors.h"
#include "printers/pdf_library.h"

namespace quentaro {

namespace {

constexpr double kBlankPerFontSize = 0.96;  // a blank at most this wide keeps a line together

// The WinAnsi byte of the Courier glyph that shows a CP437 character.
char winAnsiOf(unsigned char cp437) {
    if (cp437 >= 32 && cp437 < 127) {
        return static_cast<char>(cp437);
    }
    // The control codes as the PC screen shows them (a few are Latin-1 signs), code 0 as a
    // blank.
    const char32_t u = cp437 == 0 ? U' ' : cp437ToUnicode(cp437);
    if (u == 0x20 || (u >= 0xA0 && u <= 0xFF)) {
        return static_cast<char>(u);
    }
    switch (u) {
        case 0x0192:
            return '\x83';  // florin
        case 0x2022:
            return '\x95';  // bullet
        case 0x2219:
            return '\xb7';  // bullet operator: the middle dot
        case 0x2550:
            return '=';
        case 0x2500:
        case 0x2501:
            return '-';
        case 0x2502:
        case 0x2503:
        case 0x2551:
            return '|';
        default:
            break;
    }
    if (u >= 0x2500 && u <= 0x257F) {
        return '+';  // the corners and joints of the box-drawing set
    }
    if ((u >= 0x2580 && u <= 0x259F) || u == 0x25A0) {
        return '#';  // blocks, shades and the square
    }
    return '?';
}

}  // namespace

int pdfErrorNumber(unsigned long error, unsigned long detail) {
    // zlib's Z_MEM_ERROR, which the library passes on as the detail of HPDF_ZLIB_ERROR.
    constexpr auto kZlibOutOfMemory = static_cast<unsigned long>(-4);
    const bool outOfMemory = error == HPDF_FAILD_TO_ALLOC_MEM ||
                             (error == HPDF_ZLIB_ERROR && detail == kZlibOutOfMemory);
    return outOfMemory ? kErrorOutOfMemory : kErrorDeviceIo;
}

std::string winAnsiText(std::string_view cp437) {
    std::string text;
    text.reserve(cp437.size());
    for (char c : cp437) {
        text.push_back(winAnsiOf(static_cast<unsigned char>(c)));
    }
    return text;
}

bool parsePaper(std::string_view text, Paper& paper) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (lower == "letter") {
        paper = Paper::Letter;
        return true;
    }
    if (lower == "a4") {
        paper = Paper::A4;
        return true;
    }
    return false;
}

struct PdfDocument::Library {
    pdf::LibraryDocument document;
    HPDF_Font font = document.font("Courier");
};

PdfDocument::PdfDocument(Paper paper) : library_(std::make_unique<Library>()), paper_(paper) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::check() const {
    library_->document.check();
}

void PdfDocument::addPage(const PrintedPage& printed) {
    using namespace pdf;
    HPDF_Page page = addFramedPage(library_->document.doc(), paper_);
    check();
    HPDF_Page_BeginText(page);
    double size = 0;
    double scaling = 0;
    for (const PrintedRun& run : printed.runs) {
        const double advance = kPointsPerInch / run.pitch;
        const double runSize = std::max(kFontSize, advance / kBlankPerFontSize);
        const double runScaling = 100 * advance / (kCourierAdvance * runSize);
        if (runSize != size) {
            size = runSize;
            HPDF_Page_SetFontAndSize(page, library_->font, static_cast<HPDF_REAL>(size));
        }
        if (runScaling != scaling) {
            scaling = runScaling;
            HPDF_Page_SetHorizontalScalling(page, static_cast<HPDF_REAL>(scaling));
        }
        HPDF_Page_SetTextMatrix(
            page, 1, 0, 0, 1, static_cast<HPDF_REAL>(run.x * kPointsPerInch),
            static_cast<HPDF_REAL>(kFrameHeight - run.line * kLineHeight - kBaselineInLine));
        HPDF_Page_ShowText(page, winAnsiText(run.text).c_str());
    }
    HPDF_Page_EndText(page);
    check();
    ++pages_;
}

void PdfDocument::save(const DocumentInfo& info, const std::function<void(std::string_view)>& out) {
    library_->document.save(info, out);
}

}  // namespace quentaro

#include "printers/pdf_document.h"

#include <hpdf.h>

#include <algorithm>

#include "console/cp437.h"
#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro {

namespace {

constexpr double kPointsPerInch = 72;
constexpr double kFrameWidth = kLineWidthInches * kPointsPerInch;  // the 8-inch line
constexpr double kFrameHeight = kLinesPerPage * kPointsPerInch / kLinesPerInch;
constexpr double kLineHeight = kPointsPerInch / kLinesPerInch;
constexpr double kFontSize = 12;            // Courier at 12 points is 10 characters per inch
constexpr double kCourierAdvance = 0.6;     // of the font size, every glyph
constexpr double kBaselineInLine = 10;      // leaves the descenders inside the line
constexpr double kBlankPerFontSize = 0.96;  // a blank at most this wide keeps a line together
constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

struct Sheet {
    double width;
    double height;
};

Sheet sheetOf(Paper paper) {
    return paper == Paper::A4 ? Sheet{595.276, 841.89} : Sheet{612, 792};
}

// The WinAnsi byte of the Courier glyph that shows a CP437 character.
char winAnsiOf(unsigned char cp437) {
    if (cp437 < 128) {
        return static_cast<char>(cp437);
    }
    const char32_t u = cp437ToUnicode(cp437);
    if (u >= 0xA0 && u <= 0xFF) {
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

// The text of a document property: PDFDocEncoding, which is Latin-1 from 0xA1 on. Control
// bytes print nothing on paper and are left out.
std::string propertyText(std::string_view cp437) {
    std::string text;
    for (char c : cp437) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127) {
            continue;
        }
        const char32_t u = cp437ToUnicode(byte);
        if (byte < 128) {
            text.push_back(c);
        } else if (u == 0xA0) {
            text.push_back(' ');
        } else if (u > 0xA0 && u <= 0xFF) {
            text.push_back(static_cast<char>(u));
        } else {
            text.push_back('?');
        }
    }
    return text;
}

// zlib's Z_MEM_ERROR, which the library passes on as the detail of HPDF_ZLIB_ERROR.
constexpr HPDF_STATUS kZlibOutOfMemory = static_cast<HPDF_STATUS>(-4);

// The library's failures as they come; a failure to get memory stays the one reported, since
// what fails after it (an object that could not be made) is only its consequence.
struct LibraryError {
    int number = 0;
};

void recordError(HPDF_STATUS error, HPDF_STATUS detail, void* userData) {
    // The end of the memory stream is reported as an error too; it is the normal end.
    if (error == HPDF_STREAM_EOF) {
        return;
    }
    int& number = static_cast<LibraryError*>(userData)->number;
    if (number != kErrorOutOfMemory) {
        number = pdfErrorNumber(error, detail);
    }
}

}  // namespace

int pdfErrorNumber(unsigned long error, unsigned long detail) {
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
    LibraryError error;
    HPDF_Doc doc = nullptr;
    HPDF_Font font = nullptr;
    ~Library() {
        if (doc != nullptr) {
            HPDF_Free(doc);
        }
    }
};

PdfDocument::PdfDocument(Paper paper) : library_(std::make_unique<Library>()), paper_(paper) {
    library_->doc = HPDF_New(recordError, &library_->error);
    if (library_->doc == nullptr) {
        // The library cannot even make the document: it got no memory for it.
        throw RunError(kErrorOutOfMemory);
    }
    HPDF_SetCompressionMode(library_->doc, HPDF_COMP_ALL);
    library_->font = HPDF_GetFont(library_->doc, "Courier", "WinAnsiEncoding");
    check();
}

PdfDocument::~PdfDocument() = default;

void PdfDocument::check() const {
    if (library_->error.number != 0) {
        throw RunError(library_->error.number);
    }
}

void PdfDocument::addPage(const PrintedPage& printed) {
    const Sheet sheet = sheetOf(paper_);
    HPDF_Page page = HPDF_AddPage(library_->doc);
    check();
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(sheet.width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(sheet.height));
    // The 8 by 11 inches of the printer's page, scaled about the centre of the sheet.
    HPDF_Page_Concat(page, kPageScale, 0, 0, kPageScale,
                     static_cast<HPDF_REAL>((sheet.width - kPageScale * kFrameWidth) / 2),
                     static_cast<HPDF_REAL>((sheet.height - kPageScale * kFrameHeight) / 2));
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
    HPDF_Doc doc = library_->doc;
    HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "QUENTARO");
    if (!info.title.empty()) {
        HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, propertyText(info.title).c_str());
    }
    if (!info.author.empty()) {
        HPDF_SetInfoAttr(doc, HPDF_INFO_AUTHOR, propertyText(info.author).c_str());
    }
    HPDF_SaveToStream(doc);
    check();
    std::string piece(kPieceSize, '\0');
    bool any = false;
    for (;;) {
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(piece.size());
        const HPDF_STATUS status =
            HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(piece.data()), &size);
        check();
        if (size > 0) {
            any = true;
            out(std::string_view(piece.data(), size));
        }
        if (status == HPDF_STREAM_EOF || size == 0) {
            break;
        }
    }
    if (!any) {
        throw RunError(kErrorDeviceIo);
    }
}

}  // namespace quentaro

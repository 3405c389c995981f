#include "printers/pdf_library.h"

#include <string>

#include "console/cp437.h"
#include "console/run_error.h"
#include "model/errors.h"

namespace quentaro::pdf {

namespace {

constexpr std::size_t kPieceSize = std::size_t{64} * 1024;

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

}  // namespace

Sheet sheetOf(Paper paper) {
    return paper == Paper::A4 ? Sheet{595.276, 841.89} : Sheet{612, 792};
}

HPDF_Page addFramedPage(HPDF_Doc doc, Paper paper) {
    const Sheet sheet = sheetOf(paper);
    HPDF_Page page = HPDF_AddPage(doc);
    if (page == nullptr) {
        return nullptr;
    }
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(sheet.width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(sheet.height));
    HPDF_Page_Concat(page, kPageScale, 0, 0, kPageScale,
                     static_cast<HPDF_REAL>((sheet.width - kPageScale * kFrameWidth) / 2),
                     static_cast<HPDF_REAL>((sheet.height - kPageScale * kFrameHeight) / 2));
    return page;
}

void LibraryDocument::record(HPDF_STATUS error, HPDF_STATUS detail, void* userData) {
    // The end of the memory stream is reported as an error too; it is the normal end.
    if (error == HPDF_STREAM_EOF) {
        return;
    }
    // A failure to get memory stays the one reported, since what fails after it (an object
    // that could not be made) is only its consequence.
    int& number = static_cast<Failure*>(userData)->number;
    if (number != kErrorOutOfMemory) {
        number = pdfErrorNumber(error, detail);
    }
}

LibraryDocument::LibraryDocument() : doc_(HPDF_New(record, &failure_)) {
    if (doc_ == nullptr) {
        // The library cannot even make the document: it got no memory for it.
        throw RunError(kErrorOutOfMemory);
    }
    HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
    check();
}

LibraryDocument::~LibraryDocument() {
    HPDF_Free(doc_);
}

HPDF_Font LibraryDocument::font(const char* name) {
    HPDF_Font font = HPDF_GetFont(doc_, name, "WinAnsiEncoding");
    check();
    return font;
}

void LibraryDocument::check() const {
    if (failure_.number != 0) {
        throw RunError(failure_.number);
    }
}

void LibraryDocument::save(const DocumentInfo& info,
                           const std::function<void(std::string_view)>& out) {
    HPDF_SetInfoAttr(doc_, HPDF_INFO_CREATOR, "QUENTARO");
    if (!info.title.empty()) {
        HPDF_SetInfoAttr(doc_, HPDF_INFO_TITLE, propertyText(info.title).c_str());
    }
    if (!info.author.empty()) {
        HPDF_SetInfoAttr(doc_, HPDF_INFO_AUTHOR, propertyText(info.author).c_str());
    }
    HPDF_SaveToStream(doc_);
    check();
    std::string piece(kPieceSize, '\0');
    bool any = false;
    for (;;) {
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(piece.size());
        const HPDF_STATUS status =
            HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(piece.data()), &size);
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

}  // namespace quentaro::pdf

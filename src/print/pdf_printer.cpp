#include "print/pdf_printer.h"

#include <fcntl.h>
#include <hpdf.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <type_traits>

#include "console/cp437.h"
#include "console/run_error.h"
#include "console/text.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr int kPrinterIoError = 57;
constexpr double kPageWidth = 612;  // Letter, in points
constexpr double kPageHeight = 792;
constexpr double kPointsPerInch = 72;
constexpr double kLeftMargin = (kPageWidth - kLineWidthInches * kPointsPerInch) / 2;
constexpr double kLineHeight = kPointsPerInch / kLinesPerInch;
constexpr double kFontSize = 12;        // Courier at 12 points is 10 characters per inch
constexpr double kBaselineInLine = 10;  // leaves the descenders inside the line
constexpr double kFitScale = 0.95;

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
    if (u >= 0x2580 && u <= 0x259F) {
        return '#';  // blocks and shades
    }
    return '?';
}

std::string winAnsiText(const std::string& cp437) {
    std::string text;
    text.reserve(cp437.size());
    for (char c : cp437) {
        text.push_back(winAnsiOf(static_cast<unsigned char>(c)));
    }
    return text;
}

void recordError(HPDF_STATUS error, HPDF_STATUS /*detail*/, void* userData) {
    // The end of the memory stream is reported as an error too; it is the normal end.
    if (error != HPDF_STREAM_EOF) {
        *static_cast<HPDF_STATUS*>(userData) = error;
    }
}

struct DocumentFree {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using Document = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree>;

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw RunError(kPrinterIoError);
        }
        done += static_cast<std::size_t>(n);
    }
}

// A new temporary file in the destination's folder, created with the usual permissions.
fs::path writeTemporary(const fs::path& base, const std::string& bytes) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = base;
        temp.replace_filename("." + base.filename().string() + "." + std::to_string(getpid()) +
                              "." + std::to_string(++counter) + ".tmp");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw RunError(kPrinterIoError);
        }
        try {
            writeAll(fd, bytes);
            if (::fsync(fd) != 0) {
                throw RunError(kPrinterIoError);
            }
        } catch (...) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw;
        }
        if (::close(fd) != 0) {
            ::unlink(temp.c_str());
            throw RunError(kPrinterIoError);
        }
        return temp;
    }
    throw RunError(kPrinterIoError);
}

// Gives the temporary file the name, failing with EEXIST rather than replacing a file.
bool moveWithoutReplacing(const fs::path& from, const fs::path& to, int& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return false;
    }
    // A file system without the no-replace rename: a hard link cannot replace either.
    if (::link(from.c_str(), to.c_str()) != 0) {
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

void syncFolder(const fs::path& folder) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// NAME and extension of NAME.pdf, the extension in its own letter case.
std::pair<std::string, std::string> splitPdfName(const fs::path& base) {
    const std::string name = base.filename().string();
    if (isPdfDestination(name)) {
        return {name.substr(0, name.size() - 4), name.substr(name.size() - 4)};
    }
    return {name, ".pdf"};
}

}  // namespace

bool isPdfDestination(std::string_view destination) {
    return !destination.starts_with('|') && endsWithIgnoringCase(destination, ".pdf");
}

std::string renderPdf(const std::vector<PrintedPage>& pages, bool fit) {
    HPDF_STATUS error = HPDF_OK;
    Document doc(HPDF_New(recordError, &error));
    if (!doc) {
        throw RunError(kPrinterIoError);
    }
    HPDF_Doc pdf = doc.get();
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(pdf, HPDF_INFO_CREATOR, "QUENTARO");
    HPDF_Font font = HPDF_GetFont(pdf, "Courier", "WinAnsiEncoding");
    for (const PrintedPage& printed : pages) {
        if (error != HPDF_OK) {
            break;
        }
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, kPageWidth);
        HPDF_Page_SetHeight(page, kPageHeight);
        if (fit) {
            HPDF_Page_Concat(page, kFitScale, 0, 0, kFitScale, kPageWidth * (1 - kFitScale) / 2,
                             kPageHeight * (1 - kFitScale) / 2);
        }
        HPDF_Page_BeginText(page);
        HPDF_Page_SetFontAndSize(page, font, kFontSize);
        for (const PrintedRun& run : printed.runs) {
            // Expanded and condensed characters keep their height and change their width.
            HPDF_Page_SetHorizontalScalling(page, 100 * kNormalPitch / run.pitch);
            HPDF_Page_SetTextMatrix(page, 1, 0, 0, 1, kLeftMargin + run.x * kPointsPerInch,
                                    kPageHeight - run.line * kLineHeight - kBaselineInLine);
            HPDF_Page_ShowText(page, winAnsiText(run.text).c_str());
        }
        HPDF_Page_EndText(page);
    }
    if (error == HPDF_OK) {
        HPDF_SaveToStream(pdf);
    }
    std::string bytes;
    if (error == HPDF_OK) {
        bytes.resize(HPDF_GetStreamSize(pdf));
        HPDF_UINT32 size = static_cast<HPDF_UINT32>(bytes.size());
        if (size > 0) {
            HPDF_ReadFromStream(pdf, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size);
        }
        bytes.resize(size);
    }
    if (error != HPDF_OK || bytes.empty()) {
        throw RunError(kPrinterIoError);
    }
    return bytes;
}

fs::path nextNumberedPath(const fs::path& base) {
    const auto [stem, extension] = splitPdfName(base);
    const std::string prefix = stem + "-";
    long highest = 0;
    std::error_code ec;
    const fs::path folder = base.parent_path().empty() ? fs::path(".") : base.parent_path();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + extension.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
            continue;
        }
        const std::string digits =
            name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        highest = std::max(highest, std::stol(digits));
    }
    std::string number = std::to_string(highest + 1);
    number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
    fs::path next = base;
    next.replace_filename(prefix + number + extension);
    return next;
}

PdfPrinter::PdfPrinter(fs::path destination, bool fit)
    : destination_(std::move(destination)), fit_(fit) {}

PdfPrinter::~PdfPrinter() {
    try {
        endDocument();
    } catch (...) {
        // Nothing can be reported any more; the bytes went nowhere.
    }
}

void PdfPrinter::write(std::string_view bytes) {
    if (!document_) {
        // Bytes outside a print command make a document of their own, without print styles.
        document_.emplace(SetupRecord{});
        withoutCommand_ = true;
    }
    document_->feed(bytes);
}

void PdfPrinter::beginDocument(const SetupRecord& setup) {
    endDocument();
    document_.emplace(setup);
    withoutCommand_ = false;
}

void PdfPrinter::endJob() {
    if (withoutCommand_) {
        endDocument();
    }
}

void PdfPrinter::endDocument() {
    if (!document_) {
        return;
    }
    withoutCommand_ = false;
    const bool printed = document_->printedAnything();
    const std::vector<PrintedPage> pages = document_->pages();
    document_.reset();
    if (!printed) {
        return;
    }
    const std::string pdf = renderPdf(pages, fit_);
    const fs::path temp = writeTemporary(destination_, pdf);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path target = nextNumberedPath(destination_);
        int error = 0;
        if (moveWithoutReplacing(temp, target, error)) {
            syncFolder(target.parent_path());
            written_.push_back(target);
            return;
        }
        if (error != EEXIST) {
            break;
        }
        // Another program took the number meanwhile: count again.
    }
    ::unlink(temp.c_str());
    throw RunError(kPrinterIoError);
}

std::unique_ptr<PrinterPort> openPdfPrinter(const fs::path& destination, bool fit) {
    return std::make_unique<PdfPrinter>(destination, fit);
}

}  // namespace quentaro

#include "printers/pdf_printer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "console/run_error.h"
#include "console/text.h"
#include "model/errors.h"
#include "storage/file_calls.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMostCustomerLetters = 60;
constexpr int kMostNameAttempts = 1000;
constexpr const char* kCustomerField = "{customer}";
constexpr const char* kDateField = "{date}";
// The title of a document that holds a whole batch run.
constexpr const char* kRunTitle = "Statements";

// A document's write fails as the printer does: a full disk is 61, every other failure 57.
int pdfErrorNumber(int fileErrorNumber) {
    return fileErrorNumber == kErrorDiskFull ? kErrorDiskFull : kErrorDeviceIo;
}

// The plain letters of the accented ones of CP437 128..165; empty: no letter.
constexpr const char* kPlainLetters[] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A", "E", "ae", "AE",
    "o", "o", "o", "u", "u", "y", "O", "U", "",  "",  "",  "",  "f", "a", "i", "o", "u", "n",  "N"};
constexpr unsigned char kSharpS = 225;

std::string_view plainLetters(unsigned char c) {
    if (c >= 128 && c < 128 + std::size(kPlainLetters)) {
        return kPlainLetters[c - 128];
    }
    return c == kSharpS ? "ss" : "";
}

bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void replaceAll(std::string& text, std::string_view field, std::string_view value) {
    for (std::size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size())) {
        text.replace(at, field.size(), value);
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

std::string numbered(const std::string& stem, long number, const std::string& extension) {
    std::string digits = std::to_string(number);
    digits.insert(0, digits.size() < 4 ? 4 - digits.size() : 0, '0');
    return stem + "-" + digits + extension;
}

}  // namespace

bool isPdfDestination(std::string_view destination) {
    return !destination.starts_with('|') && endsWithIgnoringCase(destination, ".pdf");
}

std::string fileNameOfCustomer(std::string_view cp437Name) {
    std::string name;
    bool gap = false;
    for (char c : cp437Name) {
        const auto byte = static_cast<unsigned char>(c);
        std::string_view letters =
            isAsciiLetterOrDigit(byte) ? std::string_view(&c, 1) : plainLetters(byte);
        if (letters.empty()) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) {
            name.push_back('-');
        }
        gap = false;
        name.append(letters);
    }
    if (name.size() > kMostCustomerLetters) {
        name.resize(kMostCustomerLetters);
        while (name.back() == '-') {
            name.pop_back();
        }
    }
    return name.empty() ? "STATEMENT" : name;
}

std::string fileNameOfDate(std::string_view printedDate) {
    const auto digits = [&](std::size_t from, std::size_t n) {
        return std::all_of(printedDate.begin() + from, printedDate.begin() + from + n,
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (printedDate.size() == 10 && printedDate[2] == '-' && printedDate[5] == '-' &&
        digits(0, 2) && digits(3, 2) && digits(6, 4)) {
        return std::string(printedDate.substr(6, 4)) + "-" + std::string(printedDate.substr(0, 2)) +
               "-" + std::string(printedDate.substr(3, 2));
    }
    return printedDate.empty() ? "UNDATED" : fileNameOfCustomer(printedDate);
}

DocumentNames::DocumentNames(fs::path folder, std::string extension)
    : folder_(std::move(folder)), extension_(std::move(extension)) {}

void DocumentNames::readFolder() {
    folderRead_ = true;
    std::error_code ec;
    const fs::path folder = folder_.empty() ? fs::path(".") : folder_;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= extension_.size() ||
            name.compare(name.size() - extension_.size(), extension_.size(), extension_) != 0) {
            continue;
        }
        const std::string stem = name.substr(0, name.size() - extension_.size());
        const std::size_t dash = stem.rfind('-');
        if (dash == std::string::npos) {
            continue;
        }
        const std::string digits = stem.substr(dash + 1);
        if (digits.size() < 4 || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        long& highest = highest_[stem.substr(0, dash)];
        highest = std::max(highest, std::stol(digits));
    }
}

fs::path DocumentNames::claim(SafeFileWrite& file, const std::string& stem, bool plainFirst) {
    try {
        if (plainFirst) {
            fs::path name = folder_ / (stem + extension_);
            if (file.commit(name, SafeFileWrite::Placing::KeepExisting, false)) {
                return name;
            }
        }
        if (!folderRead_) {
            readFolder();
        }
        long& highest = highest_[stem];
        for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
            fs::path name = folder_ / numbered(stem, ++highest, extension_);
            if (file.commit(name, SafeFileWrite::Placing::KeepExisting, false)) {
                return name;
            }
            // Another program took the number meanwhile: the next one.
        }
    } catch (const RunError& error) {
        throw RunError(pdfErrorNumber(error.number));
    }
    throw RunError(kErrorDeviceIo);
}

PdfPrinter::PdfPrinter(fs::path destination, Paper paper)
    : destination_(std::move(destination)),
      paper_(paper),
      stem_(splitPdfName(destination_).first),
      perStatement_(stem_.find(kCustomerField) != std::string::npos ||
                    stem_.find(kDateField) != std::string::npos),
      names_(destination_.parent_path(), splitPdfName(destination_).second) {}

PdfPrinter::~PdfPrinter() {
    oneDocument_ = false;
    try {
        endDocument();
    } catch (...) {
        // Nothing can be reported any more; the bytes went nowhere.
    }
    inRun_ = false;
    syncFolderAfterFault();
}

void PdfPrinter::startCommand(const SetupRecord& setup, bool withoutCommand) {
    renderer_.emplace(setup, [this](PrintedPage&& page) { addPage(std::move(page)); });
    pdf_.reset();
    withoutCommand_ = withoutCommand;
    failed_ = false;
    author_ = setup.companyName;
    customer_.clear();
    date_.clear();
    sheetSeen_ = false;
}

void PdfPrinter::write(std::string_view bytes) {
    if (!renderer_) {
        // Bytes outside a print command make a document of their own, without print styles.
        startCommand(SetupRecord{}, true);
    }
    renderer_->feed(bytes);
}

void PdfPrinter::beginDocument(const SetupRecord& setup) {
    if (oneDocument_ && renderer_ && !withoutCommand_) {
        return;  // the run's document goes on
    }
    endDocument();
    startCommand(setup, false);
}

void PdfPrinter::beginSheet(std::string_view customerName, std::string_view statementDate) {
    if (!renderer_) {
        startCommand(SetupRecord{}, true);
    }
    // The first sheet says whose the document is; the labels sheet has no date.
    if (!sheetSeen_) {
        sheetSeen_ = true;
        customer_ = customerName;
    }
    if (date_.empty()) {
        date_ = statementDate;
    }
    renderer_->beginSheet();
}

void PdfPrinter::endJob() {
    if (withoutCommand_) {
        endDocument();
    }
}

void PdfPrinter::addPage(PrintedPage&& page) {
    if (failed_) {
        return;
    }
    try {
        if (!pdf_) {
            pdf_ = std::make_unique<PdfDocument>(paper_);
        }
        pdf_->addPage(page);
        // A full document is written at once: its pages are held no longer than that.
        if (pdf_->pageCount() == kMostPages) {
            writeFile();
        }
    } catch (...) {
        failed_ = true;
        pdf_.reset();
        throw;
    }
}

void PdfPrinter::writeFile() {
    const std::unique_ptr<PdfDocument> pdf = std::move(pdf_);
    DocumentInfo info;
    info.title = customer_;
    if (!date_.empty()) {
        info.title += (info.title.empty() ? "" : ", ") + date_;
    }
    if (oneDocument_) {
        // The statements of many customers.
        info.title = std::string(kRunTitle) + (date_.empty() ? "" : ", " + date_);
    }
    info.author = author_;
    std::string stem = stem_;
    if (perStatement_) {
        replaceAll(stem, kCustomerField, fileNameOfCustomer(customer_));
        replaceAll(stem, kDateField, fileNameOfDate(date_));
    }
    if (keep_) {
        std::string bytes;
        pdf->save(info, [&bytes](std::string_view piece) { bytes.append(piece); });
        keep_(stem + splitPdfName(destination_).second, std::move(bytes));
        return;
    }
    std::optional<SafeFileWrite> file;
    try {
        file.emplace(folderOf(destination_));
        file->limitAccess(access_);
        pdf->save(info, [&file](std::string_view piece) { file->write(piece); });
        // The one sync of the document: its bytes are on the disk before it has a name.
        file->finish();
    } catch (const RunError& error) {
        throw RunError(pdfErrorNumber(error.number));
    }
    const fs::path name = names_.claim(*file, stem, perStatement_);
    written_.push_back(name);
    folderSyncDue_ = true;
    if (made_) {
        made_(name);
    }
}

void PdfPrinter::endDocument() {
    if (!renderer_ || (oneDocument_ && !endingRun_ && !withoutCommand_)) {
        return;
    }
    // However this ends, the next print command starts afresh.
    struct Ended {
        PdfPrinter& printer;
        ~Ended() {
            printer.renderer_.reset();
            printer.pdf_.reset();
            printer.withoutCommand_ = false;
        }
    } ended{*this};
    try {
        if (!failed_) {
            renderer_->finish();
            if (pdf_) {
                writeFile();
            }
        }
    } catch (...) {
        if (!inRun_) {
            syncFolderAfterFault();  // the documents written before the fault stand
        }
        throw;
    }
    if (!inRun_) {
        syncFolder();
    }
}

void PdfPrinter::beginRun(std::function<void(const fs::path&)> made, bool oneDocument) {
    inRun_ = true;
    oneDocument_ = oneDocument;
    made_ = std::move(made);
}

void PdfPrinter::endRun() {
    struct Ended {
        PdfPrinter& printer;
        ~Ended() {
            printer.inRun_ = false;
            printer.oneDocument_ = false;
            printer.endingRun_ = false;
            printer.made_ = nullptr;
        }
    } ended{*this};
    // The run's one document is written now, its name still heard of.
    try {
        if (oneDocument_) {
            endingRun_ = true;
            endDocument();
        }
    } catch (...) {
        syncFolderAfterFault();
        throw;
    }
    syncFolder();
}

void PdfPrinter::syncFolder() {
    if (!folderSyncDue_) {
        return;
    }
    folderSyncDue_ = false;
    // The names are on the disk too. A failure cannot undo the documents, which stand, but
    // their names may not survive a power cut: it is the printer's fault, tried only once.
    try {
        quentaro::syncFolder(folderOf(destination_));
    } catch (const FolderNotSynced& notSynced) {
        throw FolderNotSynced(RunError(pdfErrorNumber(notSynced.number)), notSynced.folder);
    }
}

void PdfPrinter::syncFolderAfterFault() noexcept {
    try {
        syncFolder();
    } catch (const RunError&) {
        // The fault on its way is the one reported.
    }
}

std::unique_ptr<PrinterPort> openPdfPrinter(const fs::path& destination, Paper paper) {
    // What a program killed while it wrote a document left in the folder.
    removeLeftoverTemporaryFiles(folderOf(destination));
    return std::make_unique<PdfPrinter>(destination, paper);
}

}  // namespace quentaro

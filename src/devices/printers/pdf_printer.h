// A printer destination for today's printers: each print command becomes a PDF document.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/printer_port.h"
#include "printers/page_renderer.h"
#include "printers/pdf_document.h"
#include "storage/safe_write.h"

namespace quentaro {

// Whether a --printer destination names a PDF file (it ends in ".pdf", any letter case).
bool isPdfDestination(std::string_view destination);

// The customer's name as a part of a file name: its letters and digits (accented letters as
// their plain ones), every other run of characters one "-"; at most 60 characters.
std::string fileNameOfCustomer(std::string_view cp437Name);

// The statement date as printed (MM-DD-YYYY) as a part of a file name: YYYY-MM-DD.
std::string fileNameOfDate(std::string_view printedDate);

// The names of a destination's documents in its folder. The folder is read once, when the
// first numbered name is wanted; the numbers are counted on from there, so that a run of many
// documents never reads it again.
class DocumentNames {
  public:
    DocumentNames(std::filesystem::path folder, std::string extension);

    // Gives `file`, a temporary file in the folder, synced, the first free name: STEM and the
    // extension when `plainFirst`; otherwise, or when that is taken, STEM-0001, STEM-0002 ...
    // from one above the highest number of that stem in the folder. A file is never replaced:
    // when another program took a name meanwhile, the number counts on. Returns the name.
    // Throws RunError 57 when no name can be given.
    std::filesystem::path claim(SafeFileWrite& file, const std::string& stem, bool plainFirst);

  private:
    void readFolder();

    std::filesystem::path folder_;
    std::string extension_;
    bool folderRead_ = false;
    std::unordered_map<std::string, long> highest_;
};

// beginDocument starts a print command, write lays out the bytes sent, and each page goes to
// the PDF library as soon as it is complete, so that only the pages of the document in
// progress are held. A document holds at most kMostPages pages; a longer print command goes on
// in the next document. endDocument writes the last one. Each document is the next free name
// beside the destination: NAME-0001.pdf, ... or, for a destination such as
// "out/{customer}-{date}.pdf", the customer and the statement date (a taken name gets a number
// as well). A document is written to a temporary file, synced once and only then given its
// name, so a name never holds half a document; the folder is synced once per print command (or
// per run, see beginRun): a failed sync is a RunError of endDocument (endRun), the documents
// standing. A document that printed nothing (the form feed) writes no file.
// Bytes sent outside a print command make a document of their own, ended with their job. A
// failure to write is error 61 for a full disk and the printer's I/O error 57 otherwise; the
// document then is gone, no half of it is left.
class PdfPrinter : public PrinterPort, public DocumentRun {
  public:
    static constexpr int kMostPages = 1000;

    explicit PdfPrinter(std::filesystem::path destination, Paper paper = Paper::Letter);
    // A document still open is written, so that what was printed is not lost.
    ~PdfPrinter() override;

    void write(std::string_view bytes) override;
    void beginDocument(const SetupRecord& setup) override;
    void endDocument() override;
    void endJob() override;
    void beginSheet(std::string_view customerName, std::string_view statementDate) override;
    // Each document written from now on (also one begun before) gets no permission the limit
    // lacks: the limit in force when it is written, which for a document of several statements
    // (a run's one document) is to cover all of them (AccessLimit::add).
    void limitAccess(const AccessLimit& statements) override { access_ = statements; }

    // A run of print commands (batch printing): `made` hears of each document as soon as it
    // has its name, and the folder is synced once, by endRun, instead of after every command.
    // With oneDocument every print command of the run goes on in the same document (each
    // statement from a new page), which endRun writes; a fault there is a RunError.
    void beginRun(std::function<void(const std::filesystem::path&)> made,
                  bool oneDocument = false) override;
    void endRun() override;
    DocumentRun* documentRun() override { return this; }

    // Each document is handed to `take` instead of written: its file name as it would be
    // written (the destination's fields filled in; never numbered, no folder is read) and its
    // bytes. For a document of one statement that goes elsewhere (an e-mail attachment).
    void keepInMemory(std::function<void(const std::string& name, std::string&& bytes)> take) {
        keep_ = std::move(take);
    }

    const std::filesystem::path& destination() const override { return destination_; }

    // The files written so far, in order.
    const std::vector<std::filesystem::path>& writtenFiles() const { return written_; }

  private:
    void startCommand(const SetupRecord& setup, bool withoutCommand);
    void addPage(PrintedPage&& page);
    void writeFile();
    // Syncs the folder where documents got names since the last sync; RunError 61 or 57 when
    // that fails.
    void syncFolder();
    // The same while another fault is on its way, or where none can be reported: a failure
    // goes unsaid.
    void syncFolderAfterFault() noexcept;

    std::filesystem::path destination_;
    Paper paper_;
    std::string stem_;   // the destination's name without its extension
    bool perStatement_;  // the name holds {customer} or {date}
    DocumentNames names_;
    std::optional<PageRenderer> renderer_;
    std::unique_ptr<PdfDocument> pdf_;
    bool withoutCommand_ = false;  // the document was begun by a write, not a print command
    bool failed_ = false;          // a document of this print command could not be written
    std::string author_;
    std::string customer_;
    std::string date_;
    bool sheetSeen_ = false;
    bool inRun_ = false;
    bool oneDocument_ = false;
    bool endingRun_ = false;  // endRun writes the run's one document
    bool folderSyncDue_ = false;
    std::function<void(const std::filesystem::path&)> made_;
    std::function<void(const std::string&, std::string&&)> keep_;
    std::vector<std::filesystem::path> written_;
    AccessLimit access_;
};

// What openPrinterDestination gives for a destination ending in ".pdf".
std::unique_ptr<PrinterPort> openPdfPrinter(const std::filesystem::path& destination, Paper paper);

}  // namespace quentaro

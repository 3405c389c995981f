#include "storage/text_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/run_error.h"
#include "model/errors.h"
#include "model/numbers.h"
#include "storage/file_calls.h"
#include "storage/file_names.h"
#include "storage/regular_file.h"
#include "storage/safe_write.h"

namespace quentaro {

namespace fs = std::filesystem;

namespace {

constexpr char kQuote = '"';
constexpr int kEndOfData = 26;

bool isFolder(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void TextRecordWriter::create(const fs::path& workDir, std::string_view typedName) {
    createAt(resolveFileName(workDir, typedName));
}

void TextRecordWriter::createAt(fs::path target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file a link points to, not the link.
        std::error_code error;
        fs::path real = fs::canonical(target, error);
        if (!error) {
            target = real;
        }
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            throw notPlainFileError();  // a folder, a FIFO, a device
        }
        if (::access(target.c_str(), W_OK) != 0) {
            raiseSystemError(errno);
        }
    } else if (errno != ENOENT) {
        raiseSystemError(errno);
    } else if (!isFolder(folderOf(target))) {
        throw RunError(kErrorPathNotFound);
    }
    target_ = target;
    bytes_.clear();
    fieldOnLine_ = false;
    created_ = true;
}

void TextRecordWriter::beginField() {
    if (fieldOnLine_) {
        bytes_ += ',';
    }
    fieldOnLine_ = true;
}

void TextRecordWriter::writeText(std::string_view text) {
    beginField();
    // A quoted text of 255 bytes reads back without its closing quote, which then opens the
    // next field: longer texts (only a file written elsewhere brings them) are cut to 254.
    text = text.substr(0, TextRecordReader::kMaxFieldLength - 1);
    bytes_ += kQuote;
    // A quote would end the field and a code 26 the data when the file is read back.
    for (char c : text) {
        bytes_ += c == kQuote ? '\'' : c == char(kEndOfData) ? ' ' : c;
    }
    bytes_ += kQuote;
}

void TextRecordWriter::writeNumber(double value) {
    beginField();
    bytes_ += numberFieldText(value);
}

void TextRecordWriter::writeNumber(float value) {
    beginField();
    bytes_ += numberFieldText(value);
}

void TextRecordWriter::writeNumber(std::int16_t value) {
    beginField();
    bytes_ += numberFieldText(value);
}

void TextRecordWriter::writeNumber(int value) {
    writeNumber(double(value));
}

void TextRecordWriter::endRecord() {
    bytes_ += "\r\n";
    fieldOnLine_ = false;
}

void TextRecordWriter::close(bool syncFolder) {
    if (!created_) {
        return;
    }
    created_ = false;
    try {
        written_ = identityOf(replaceFile(target_, bytes_, syncFolder));
    } catch (const FolderNotSynced& notSynced) {
        // The new file is in place all the same.
        if (notSynced.placed) {
            written_ = identityOf(*notSynced.placed);
        }
        throw;
    }
}

TextRecordReader::~TextRecordReader() {
    close();
}

void TextRecordReader::open(const fs::path& workDir, std::string_view typedName) {
    close();
    const fs::path path = resolveFileName(workDir, typedName);
    FileFd file = openRegularFile(path.c_str());
    if (!file) {
        const int error = errno;
        if (error == ENOENT && !isFolder(folderOf(path))) {
            throw RunError(kErrorPathNotFound);
        }
        raiseSystemError(error);
    }
    file_ = std::move(file);
    buffer_.clear();
    position_ = 0;
    endOfFile_ = false;
}

struct stat TextRecordReader::status() const {
    struct stat st {};
    if (file_) {
        ::fstat(file_.get(), &st);
    }
    return st;
}

void TextRecordReader::openBytes(std::string bytes) {
    close();
    buffer_ = std::move(bytes);
    position_ = 0;
    endOfFile_ = true;
}

void TextRecordReader::close() {
    file_.reset();
    endOfFile_ = true;
}

int TextRecordReader::peek() {
    if (position_ < buffer_.size()) {
        return static_cast<unsigned char>(buffer_[position_]);
    }
    if (endOfFile_ || !file_) {
        return -1;
    }
    char chunk[4096];
    ssize_t got;
    do {
        got = fileCalls().read(file_.get(), chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        const int error = errno;
        close();
        raiseSystemError(error);
    }
    if (got == 0) {
        endOfFile_ = true;
        return -1;
    }
    buffer_.assign(chunk, std::size_t(got));
    position_ = 0;
    return static_cast<unsigned char>(buffer_[0]);
}

bool TextRecordReader::dataEnds() {
    const int b = peek();
    return b < 0 || b == kEndOfData;
}

// Starts with the byte that ended the field, already consumed.
void TextRecordReader::separatorStep(int first) {
    int b = first;
    bool taken = true;
    while (b == ' ' || b == '\t' || b == kQuote) {
        if (dataEnds()) {
            return;
        }
        b = peek();
        taken = b == ' ' || b == '\t' || b == kQuote;
        if (taken) {
            take();
        }
    }
    if (b == ',') {
        if (!taken) {
            take();
        }
    } else if (b == '\r') {
        if (!taken) {
            take();
        }
        while (peek() == '\n') {
            take();
        }
    } else if (b == '\n') {
        if (!taken) {
            take();
        }
        if (peek() == '\r' || peek() == '\n') {
            take();
            while (peek() == '\n') {
                take();
            }
        }
    }
    // Any other byte stays: it begins the next field.
}

std::string TextRecordReader::readText() {
    while (peek() == ' ') {
        take();
    }
    if (dataEnds()) {
        throw RunError(kErrorInputPastEnd);
    }
    const bool quoted = peek() == kQuote;
    if (quoted) {
        take();
    }
    std::string field;
    while (true) {
        if (dataEnds()) {
            throw RunError(kErrorInputPastEnd);
        }
        const int b = peek();
        take();
        if (quoted ? b == kQuote : (b == ',' || b == '\r' || b == '\n')) {
            separatorStep(b);
            return field;
        }
        field += char(b);
        if (field.size() == kMaxFieldLength) {
            return field;
        }
    }
}

double TextRecordReader::readNumber() {
    return parseNumber(readNumberText());
}

std::string TextRecordReader::readNumberText() {
    while (peek() == ' ') {
        take();
    }
    if (dataEnds()) {
        throw RunError(kErrorInputPastEnd);
    }
    std::string field;
    while (!dataEnds()) {
        const int b = peek();
        take();
        if (b == ',' || b == ' ' || b == '\r' || b == '\n') {
            separatorStep(b);
            break;
        }
        field += char(b);
        if (field.size() == kMaxFieldLength) {
            break;
        }
    }
    return field;
}

}  // namespace quentaro

// The text record format of both data files: lines of comma-separated fields, texts in double
// quotes, numbers in their plain text without blanks, each line ended by CR LF.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "model/app.h"
#include "storage/file_calls.h"

namespace quentaro {

// Writes records. Without create() it only collects the bytes (bytes()); after create() the
// bytes replace the named file when close() is called, by replaceFile (storage/safe_write.h): a
// failed save leaves the old file as it was. Every failure throws RunError with the program's
// error number.
class TextRecordWriter {
  public:
    TextRecordWriter() = default;
    TextRecordWriter(const TextRecordWriter&) = delete;
    TextRecordWriter& operator=(const TextRecordWriter&) = delete;

    // Resolves the typed name in workDir and checks that the file may be replaced.
    void create(const std::filesystem::path& workDir, std::string_view typedName);
    // The same for a file already found (a link: the file it leads to).
    void createAt(std::filesystem::path target);
    void writeText(std::string_view text);
    void writeNumber(double value);
    void writeNumber(float value);
    void writeNumber(std::int16_t value);
    void writeNumber(int value);
    void endRecord();
    // Puts the file in place (after create()); without syncFolder the folder's new entry is
    // left for the caller to sync. A folder that fails to sync after the rename throws
    // FolderNotSynced (storage/safe_write.h), with written() the file now in place.
    void close(bool syncFolder = true);

    const std::string& bytes() const { return bytes_; }
    // The file that close() replaces.
    const std::filesystem::path& target() const { return target_; }
    // The file close() wrote.
    const FileIdentity& written() const { return written_; }

  private:
    void beginField();

    std::string bytes_;
    bool fieldOnLine_ = false;
    bool created_ = false;
    std::filesystem::path target_;
    FileIdentity written_;
};

// Reads fields. The reader does not know lines: a comma and a line end both merely end a
// field, so the caller's order of readText and readNumber decides which field is which.
class TextRecordReader {
  public:
    TextRecordReader() = default;
    ~TextRecordReader();
    TextRecordReader(const TextRecordReader&) = delete;
    TextRecordReader& operator=(const TextRecordReader&) = delete;

    // Opens the file a typed name stands for in workDir.
    void open(const std::filesystem::path& workDir, std::string_view typedName);
    // Reads from bytes held in memory.
    void openBytes(std::string bytes);
    std::string readText();
    double readNumber();
    // The text of the next number field, as readNumber reads it, before it is converted.
    std::string readNumberText();
    // The open file's status (all zero from bytes in memory or once closed).
    struct stat status() const;
    void close();

    static constexpr std::size_t kMaxFieldLength = 255;

  private:
    int peek();  // -1 at the end of the file
    void take() { ++position_; }
    // The end of the file or a code 26, which is never consumed.
    bool dataEnds();
    void separatorStep(int first);

    FileFd file_;
    std::string buffer_;
    std::size_t position_ = 0;
    bool endOfFile_ = true;
};

}  // namespace quentaro

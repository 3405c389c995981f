// The statement file: maxLines + 2 lines (38 for a normal statement) under a typed name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/app.h"

namespace quentaro {

class SafeWriteBatch;

// The bytes of the file for a statement. Slots above lineCount are written as empty records
// (three empty texts, two zeros), so a file never carries another statement's old lines.
std::string statementFileBytes(const Statement& statement);

// Writes the statement under the typed name safely (the old file stays on any failure).
void writeStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                        const Statement& statement);

// Reads the whole file into a copy and puts it in place only when every field has been read
// and the line numbers fit: maxLines above 36, or a lineCount below 0, above 36, above maxLines
// or not whole, gives RunError 6, as do a maxLines and an own-comment flag outside 16 bits
// (both rounded half to even). On any failure the statement is unchanged. With identity, what
// the file read was.
void readStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                       Statement& statement, FileIdentity* identity = nullptr);

// The same load from the bytes of a file already read into memory.
void readStatementBytes(std::string bytes, Statement& statement);

// Whether the bytes are a complete statement file, whatever its values may be: the first
// record's six fields with numbers where the balance forward and maxLines stand (maxLines
// within 16 bits), a record of five fields for each of the maxLines slots with numbers in the
// last two, and the closing record of a number, a text and a number. Notes, pictures, printed
// bytes and spreadsheets are not; a statement file cut short is not either.
bool isStatementFileText(std::string bytes);

// Saves the statement over the file at `path` (a link: the file it leads to) through the safe
// write, when the file is still what `read` says it was: another program has changed it
// meanwhile when not, and then nothing is written and false returned. The caller holds the
// folder's lock (FolderLock), under which the program's saves check and write. Without
// syncFolder the folder's new entry is left for the caller to sync; with it, a folder that
// fails to sync after the rename throws FolderNotSynced, the statement saved. RunError as for a
// save.
bool saveStatementOver(const std::filesystem::path& path, const Statement& statement,
                       const FileIdentity& read, bool syncFolder = true);

// The statement as it is to be saved over the file at `path` (a link: the file it leads to),
// checked as a save checks the file, added to the batch: its temporary file written, nothing
// synced (SafeWriteBatch). RunError as for a save.
std::size_t addStatementSave(SafeWriteBatch& batch, const std::filesystem::path& path,
                             const Statement& statement);

// Whether the file at `path` is still the one that `read` says was read.
bool isStillAsRead(const std::filesystem::path& path, const FileIdentity& read);

// A typed file name without its leading and trailing blanks.
std::string trimmedFileName(std::string_view typed);

// The listing screen with the name prompt; sets app.files.statementFileName (trimmed). Escape
// throws Abort.
void askStatementFileName(App& app);
// Load of app.files.statementFileName; the file is remembered among the files seen.
void loadStatement(App& app);
// Save of app.files.statementFileName; the file is remembered among the files seen. When the
// name stands for a file loaded or saved earlier in this run and the file is no longer what it
// was then (or `accepted`, what the operator has since agreed to save over), another program
// has saved it meanwhile: nothing is written, and the file's present state is returned. The
// check and the save run under the folder's lock. A folder that fails to sync after the rename
// leaves the save done and remembered as this program's own, and throws RunError 57: the new
// name may not survive a power cut.
std::optional<FileIdentity> saveStatement(App& app,
                                          const std::optional<FileIdentity>& accepted = {});

}  // namespace quentaro

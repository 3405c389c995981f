// The statement file: maxLines + 2 lines (38 for a normal statement) under a typed name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "model/app.h"

namespace quentaro {

// The bytes of the file for a statement. Slots above lineCount are written as empty records
// (three empty texts, two zeros), so a file never carries another statement's old lines.
std::string statementFileBytes(const Statement& statement);

// Writes the statement under the typed name safely (the old file stays on any failure).
void writeStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                        const Statement& statement);

// Reads the whole file into a copy and puts it in place only when every field has been read
// and the line numbers fit: maxLines above 36, or a lineCount below 0, above 36, above maxLines
// or not whole, gives RunError 6. On any failure the statement is unchanged.
void readStatementFile(const std::filesystem::path& workDir, std::string_view typedName,
                       Statement& statement);

// The same load from the bytes of a file already read into memory.
void readStatementBytes(std::string bytes, Statement& statement);

// The listing screen with the name prompt; sets app.files.statementFileName. Escape throws
// Abort.
void askStatementFileName(App& app);
// Load and save of app.files.statementFileName.
void loadStatement(App& app);
void saveStatement(App& app);

}  // namespace quentaro

// The program's own files in a working folder (STATESET, EMAIL.CSV, MAIL.LOG, IMPORT.LOG), each
// named once here, and what the two logs share: how a log is opened, made and locked, the time a
// line is dated with and how a name or a text is written in a field.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "storage/file_calls.h"
#include "storage/file_names.h"

namespace quentaro {

inline constexpr const char* kSetupFileName = "STATESET";
// The addresses of --mail.
inline constexpr const char* kAddressFileName = "EMAIL.CSV";
// What --mail has sent (devices/mail/mail_log.h).
inline constexpr const char* kMailLogName = "MAIL.LOG";
// What --import has added (storage/import_log.h).
inline constexpr const char* kImportLogName = "IMPORT.LOG";
// All of them: never read as statements, saved over or deleted.
inline constexpr std::array<const char*, 4> kProgramFileNames{kSetupFileName, kAddressFileName,
                                                              kMailLogName, kImportLogName};

// A log of the working folder (`log`, its name as the folder spells it) open to be appended to.
struct AppendedLog {
    FileFd fd;
    bool created = false;  // made by this open: its name is still to be synced in its folder
};

// Opens the log to be appended to, made when missing: first for this user alone, then given no
// permission that STATESET of the working folder lacks (its mode and ACL under 0666 & ~umask, as
// a file made from a statement: applyAccessLimit) but always read and write for its owner, so
// that the next run can append to it also where STATESET is kept read-only; without a STATESET,
// 0644 & ~umask. A log of another program's making, or made meanwhile, is opened as it is. RunError
// with the number of a failing open (as a create numbers it: errorForCreate), 53 for a name that
// leads nowhere each time it is tried.
AppendedLog openLogToAppend(const std::filesystem::path& log, const std::filesystem::path& workDir,
                            FolderNames& names);

// The lock of a run on the log open at fd, taken at once or not at all: exclusive for a run that
// appends, shared for one that only reads. False when another run holds it. RunError 75 for a log
// that is no plain file (a folder, a FIFO), the number of a failing call otherwise.
bool lockLog(int fd, bool exclusive);

// The time as the logs write it: the local time with its offset from UTC,
// "2026-03-31 10:15:02 +0200".
std::string logTimeText(std::time_t when);

// Whether the logs write a byte of a name or a text as "%" and its two hexadecimal digits in
// upper case ("%09", "%25"): every byte below 32, byte 127 and "%" itself.
constexpr bool isEscapedInLog(unsigned char byte) {
    return byte < 32 || byte == 127 || byte == '%';
}

// Appends the byte as the logs write it: escaped (isEscapedInLog), or as it is.
void appendLogByte(std::string& out, unsigned char byte);

// Bytes as the logs write a name: each as appendLogByte writes it ("A%09B.STA").
std::string logFieldText(std::string_view bytes);

}  // namespace quentaro

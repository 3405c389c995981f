// The program's own files in a working folder (STATESET, EMAIL.CSV, MAIL.LOG, IMPORT.LOG), each
// named once here, and what the two logs share: the time a line is dated with and how a name or
// a text is written in a field.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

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

// Typed file names and the file system: "/" and "\" both separate folders, each part is
// matched to what exists without regard to letter case, and a new file is named in upper case.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quentaro {

// The printer file of the working folder when no --printer names another: printed bytes, never a
// statement.
inline constexpr const char* kDefaultPrinterFile = "PRINTER.PRN";

// A typed name split into its resolved folder and its last part as typed (in the file
// system's characters). A trailing separator leaves the last part empty.
struct FolderAndName {
    std::filesystem::path folder;
    std::string name;
};

// Resolves every folder part of a typed name against workDir (or the root for a name that
// begins with a separator). RunError 64 for an empty, over-long or NUL-holding name, 76 when a
// folder part does not exist or is no folder.
FolderAndName resolveFolderOf(const std::filesystem::path& workDir, std::string_view typed);

// The entries of folders, each folder read at most once: a batch command that finds many typed
// names reads the working folder once, not once for every name whose letter case differs from
// the file's.
class FolderNames {
  public:
    // The first entry of the folder, in the folder's order, whose name equals `name` without
    // regard to letter case. RunError when the folder cannot be read (a missing one has none).
    std::optional<std::string> find(const std::filesystem::path& folder, std::string_view name);

  private:
    // For each folder read: each name in upper case, and the first entry that has it.
    std::map<std::filesystem::path, std::unordered_map<std::string, std::string>> folders_;
};

// The path a typed name stands for: the existing entry whose name matches the last part
// without regard to case (the exact spelling first, then the upper-case one), otherwise the
// last part in upper case. Errors as resolveFolderOf. With `names`, a folder that must be
// searched is read through it.
std::filesystem::path resolveFileName(const std::filesystem::path& workDir, std::string_view typed,
                                      FolderNames* names = nullptr);

// Typed CP437 bytes as the file system's UTF-8 name, and back for the screen: a character that
// has no CP437 form, a control code or an invalid byte shows as "?".
std::string fileSystemName(std::string_view cp437);
std::string displayName(std::string_view fileSystemText);

}  // namespace quentaro

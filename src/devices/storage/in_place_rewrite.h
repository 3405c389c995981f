// Rewriting a file in place, where a new file may not be renamed over it (more than one hard
// link, a folder the user may not write, another user's file in a folder with the sticky bit),
// so that neither a failure nor a kill part-way leaves it other than the old file or the new
// one. First a journal of the old bytes and the new ones is written and synced, beside the
// file where its folder may be written, else in the user's state folder; then the file is
// written from its first byte without being emptied first, cut to the new length, synced, and
// the journal removed, all under the lock of the file's folder. A journal that a program left
// behind (killed, or unable to put the old bytes back after a failure) is found at the next
// start and by a load of its file: where the file is then neither the old nor the new bytes
// but a mixture of both, as the rewrite left it, the old bytes are put back. Only the user's own
// journals are taken; a journal whose folder lock another program holds belongs to a rewrite
// under way.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace quentaro {

// The user's state folder for the journals: $XDG_STATE_HOME/quentaro, else
// ~/.local/state/quentaro (the home folder from $HOME, else the user database). Empty when
// there is no home folder at all. It is made (mode 700) by the first journal that needs it.
std::filesystem::path stateFolder();

// Rewrites an existing plain file in place with the bytes, behind a journal. A failure of the
// journal leaves the file untouched (a state folder that cannot be made: its error number); a
// failure of the rewrite puts the old bytes back before its RunError is thrown. Returns the
// file as written.
struct stat rewriteInPlace(const std::filesystem::path& target, std::string_view bytes);

// The start-up sweep: this user's journals in the folder and in the state folder, but those of
// rewrites under way (their file's folder locked). Their files are put back where the rewrite
// did not finish, and the journals are removed; a journal whose file has been deleted or
// replaced since, or a broken one, only goes. Failures are ignored: a journal that cannot be
// handled stays for the next time.
void recoverInterruptedRewrites(const std::filesystem::path& folder);

// The same, before the file is read, for the journals (in its folder and in the state folder)
// that name it; a rewrite under way is awaited (the folder's lock), so that the file is read
// once it is done.
void recoverInterruptedRewriteOf(const std::filesystem::path& file);

}  // namespace quentaro

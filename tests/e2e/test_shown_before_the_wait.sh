#!/usr/bin/env bash
# What the program writes just before a step without a key read reaches the real terminal:
# the "Saving Setup file..." notice stands while the setup file is synced (the sync held up by
# an LD_PRELOAD shim until the test lets it go), and the fatal message of a start without
# STATESET stands on the program's screen when the terminal is given back (tmux keeps that
# screen: its alternate screen is off), then comes again on stderr.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
# Read when the server starts, with the first session: the program draws on the main screen,
# which stays as the program left it once it has ended.
echo 'set -wg alternate-screen off' >>"$E2E_DIR/tmux.conf"

hold="$E2E_DIR/hold"
cat >"$E2E_DIR/hold_sync.cpp" <<'CPP'
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
// Every sync waits while the file named by E2E_HOLD exists.
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const char* hold = getenv("E2E_HOLD");
    while (hold != nullptr && access(hold, F_OK) == 0) {
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return real(fd);
}
CPP
g++ -shared -fPIC -o "$E2E_DIR/hold_sync.so" "$E2E_DIR/hold_sync.cpp" -ldl ||
    e2e_fail "cannot build the sync shim"

# The program with the shim; a sanitizer runtime would insist on coming first.
command="cd $(e2e_quote "$E2E_WORK") && env TERM=$(e2e_quote "$E2E_TERM") LANG=C.UTF-8"
command+=" LD_PRELOAD=$(e2e_quote "$E2E_DIR/hold_sync.so") ASAN_OPTIONS=verify_asan_link_order=0"
command+=" E2E_HOLD=$(e2e_quote "$hold") $(e2e_quote "$QUENTARO") 2>$(e2e_quote "$E2E_DIR/stderr");"
# Its exit status as e2e_start keeps it, for e2e_wait_exit.
status="$E2E_DIR/status.$((E2E_SESSIONS + 1))"
command+=" echo \$? >$(e2e_quote "$status.part") && mv $(e2e_quote "$status.part" "$status")"
e2e_default_setup
e2e_new_session "$command"
e2e_wait_for "Press any key"
e2e_keys Space
e2e_wait_settled "Customer  :"
e2e_keys F4
e2e_wait_settled "[3] Blue/Yellow/White/Black"
touch "$hold"
e2e_type 2
# The save waits in its sync: the notice must be on the terminal by then.
e2e_wait_for "Saving Setup file..."
e2e_expect_eq "the notice's row" "$(e2e_row_with 32 "Saving Setup file...")" "$(e2e_row 12)"
e2e_expect_eq "the scheme in the file while the save waits" '"3"' "$(head -c 3 "$E2E_WORK/STATESET")"
rm "$hold"
e2e_wait_settled "Customer  :"
e2e_expect_eq "the scheme saved" '"2"' "$(head -c 3 "$E2E_WORK/STATESET")"
e2e_keys F2
e2e_wait_for "Enter [S] SYSTEM or [M] MENU: "
e2e_type S
e2e_keys Enter
e2e_expect_eq "exit status after S" 0 "$(e2e_wait_exit)"

# Without STATESET: the notice, a key, then the fatal message alone on the cleared screen.
rm "$E2E_WORK/STATESET"
e2e_start
e2e_wait_for "Press any key"
e2e_keys Space
e2e_expect_eq "exit status" 1 "$(e2e_wait_exit)"
e2e_poll "the pane to end" e2e_pane_dead
# tmux's own line under it ("Pane is dead") may have scrolled the screen up by a row.
e2e_expect_eq "the program's last screen" "Error 53  at pgm-ctr: 1" \
    "$(e2e_screen | grep -v -e '^$' -e '^Pane is dead')"
e2e_expect_eq "stderr, first line" "Error 53  at pgm-ctr: 1 " "$(head -n 1 "$E2E_DIR/stderr")"
e2e_pass

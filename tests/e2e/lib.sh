# Helpers for the end-to-end tests: the real quentaro binary in a detached tmux session of
# exactly 80x25, in a temporary working folder. Source it, then call e2e_init "$1".
# Waiting is done by polling the screen until the expected text is there, with a generous
# time-out (E2E_TIMEOUT seconds, 30 by default: sanitizer builds start slowly).

set -euo pipefail
# The expected rows hold box-drawing characters: string lengths must count characters, also
# when the test runs with no locale in its environment (as CI does).
export LC_ALL=C.UTF-8

E2E_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
E2E_TIMEOUT="${E2E_TIMEOUT:-30}"
E2E_TERM="${E2E_TERM:-tmux-256color}"
E2E_SESSION=none
E2E_SESSIONS=0

# e2e_init BINARY [--no-tmux]: checks the binary, makes the folders, cleans up on exit.
e2e_init() {
    if [ $# -lt 1 ] || [ ! -x "$1" ]; then
        echo "usage: bash $0 path/to/quentaro" >&2
        exit 2
    fi
    QUENTARO="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
    if [ "${2:-}" != --no-tmux ] && ! command -v tmux >/dev/null 2>&1; then
        echo "skipped: tmux is not installed (scripts/deps installs it)"
        exit 0
    fi
    E2E_DIR="$(mktemp -d "${TMPDIR:-/tmp}/quentaro-e2e.XXXXXX")"
    E2E_WORK="$E2E_DIR/work"
    mkdir "$E2E_WORK"
    E2E_SOCKET="$E2E_DIR/tmux.sock"
    # remain-on-exit keeps a pane whose program ended, so its exit status can be read.
    cat >"$E2E_DIR/tmux.conf" <<'EOF'
set -g status off
set -g remain-on-exit on
set -sg escape-time 10
set -g history-limit 0
EOF
    trap e2e_cleanup EXIT
}

e2e_tmux() {
    LC_ALL=C.UTF-8 tmux -S "$E2E_SOCKET" -f "$E2E_DIR/tmux.conf" "$@"
}

e2e_cleanup() {
    if [ -n "${E2E_SOCKET:-}" ] && [ -S "$E2E_SOCKET" ]; then
        e2e_tmux kill-server >/dev/null 2>&1 || true
    fi
    if [ -n "${E2E_DIR:-}" ]; then
        rm -rf "$E2E_DIR"
    fi
}

# e2e_version: the project version of the build that made the binary under test (the
# CMakeCache.txt beside it), which the program shows.
e2e_version() {
    local cache version
    cache="$(dirname "$QUENTARO")/CMakeCache.txt"
    [ -f "$cache" ] || e2e_fail "no build folder beside $QUENTARO"
    version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$cache")"
    [ -n "$version" ] || e2e_fail "no project version in $cache"
    echo "$version"
}

# e2e_type_letterhead: from the main menu, F5 then 1, the letterhead printed, with the company
# ACME SUPPLY CO. of 12 MAIN STREET, SPRINGFIELD, IL 62701, (217) 555-0100; it stops at the
# question of expanded and condensed characters.
e2e_type_letterhead() {
    e2e_keys F5
    e2e_wait_for "[Press 1-4]"
    e2e_type 1
    e2e_wait_for "Do you want your company letterhead printed ? (Y/N)"
    e2e_type Y
    e2e_answer "Enter your company name: " "ACME SUPPLY CO."
    e2e_answer "Enter your company street address: " "12 MAIN STREET"
    e2e_answer "Enter your company City, State, and Zip Code: " "SPRINGFIELD, IL 62701"
    e2e_answer "Enter your company Phone number: " "(217) 555-0100"
    e2e_wait_for "characters? (Y/N)  (For dot matrix printers only)"
}

# e2e_expect_dated_row WHAT ROW TEXT COLUMN BEFORE AFTER: the row is the text with a date at
# the column: BEFORE, the date before the screen came, or AFTER when the day changed meanwhile.
e2e_expect_dated_row() {
    local shown
    shown="$(e2e_row "$2")"
    if [ "$shown" != "$(e2e_row_with 1 "$3" "$4" "$5")" ]; then
        e2e_expect_eq "$1" "$(e2e_row_with 1 "$3" "$4" "$6")" "$shown"
    fi
}

# A copy of the default STATESET in the working folder.
e2e_default_setup() {
    cp "$E2E_ROOT/data/STATESET" "$E2E_WORK/STATESET"
}

e2e_quote() {
    printf '%q ' "$@"
}

# e2e_start [ARGS...]: starts quentaro in the working folder in a session of its own; its
# standard error goes to $E2E_DIR/stderr and its exit status to $E2E_DIR/status.N. The status
# comes from the shell that waits for it: tmux does not always reap a pane's program in time.
# Terminal type: $E2E_TERM. A NO_COLOR of the caller's is not passed on; $E2E_ENV (words
# NAME=VALUE) is.
e2e_start() {
    local command status="$E2E_DIR/status.$((E2E_SESSIONS + 1))"
    command="cd $(e2e_quote "$E2E_WORK") && env -u NO_COLOR TERM=$(e2e_quote "$E2E_TERM")"
    command+=" LANG=C.UTF-8 ${E2E_ENV:-}"
    command+=" $(e2e_quote "$QUENTARO" "$@") 2>$(e2e_quote "$E2E_DIR/stderr");"
    command+=" echo \$? >$(e2e_quote "$status.part") && mv $(e2e_quote "$status.part" "$status")"
    e2e_new_session "$command"
}

# e2e_start_shell: a plain sh (not an interactive bash, which would repair the terminal
# itself) in the working folder, with the prompt "$ ".
e2e_start_shell() {
    local command
    command="cd $(e2e_quote "$E2E_WORK") && exec env -i PATH=$(e2e_quote "$PATH")"
    command+=" HOME=$(e2e_quote "$E2E_DIR") TERM=$(e2e_quote "$E2E_TERM") LANG=C.UTF-8"
    command+=" PS1='$ ' ENV= sh"
    e2e_new_session "$command"
    e2e_wait_for '$'
}

# Each start gets a session of its own; ended ones stay (remain-on-exit), so the server lives
# until the clean-up and is never raced by a start while it shuts down.
e2e_new_session() {
    E2E_SESSIONS=$((E2E_SESSIONS + 1))
    E2E_SESSION="q$E2E_SESSIONS"
    e2e_tmux new-session -d -s "$E2E_SESSION" -x 80 -y 25 "$1"
    local size
    size="$(e2e_tmux display-message -p -t "$E2E_SESSION" '#{pane_width}x#{pane_height}')"
    [ "$size" = 80x25 ] || e2e_fail "the pane is $size, not 80x25"
}

# e2e_keys KEY...: tmux key names (Enter, Escape, Down, F4, C-c) or text.
e2e_keys() {
    e2e_tmux send-keys -t "$E2E_SESSION" "$@"
}

# e2e_type TEXT: the text as typed, letter for letter.
e2e_type() {
    e2e_tmux send-keys -t "$E2E_SESSION" -l "$1"
}

# The screen as text (25 lines), or with colours as escape sequences (e2e_screen -e).
e2e_screen() {
    e2e_tmux capture-pane -p "$@" -t "$E2E_SESSION"
}

# e2e_row N [-e]: row N (1..25) of the screen.
e2e_row() {
    local row="$1"
    shift
    e2e_tmux capture-pane -p "$@" -S $((row - 1)) -E $((row - 1)) -t "$E2E_SESSION"
}

e2e_format() {
    e2e_tmux display-message -p -t "$E2E_SESSION" "$1"
}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_SOCKET:-}" ] && [ -S "$E2E_SOCKET" ]; then
        echo "--- screen:" >&2
        e2e_screen 2>/dev/null | sed 's/^/| /' >&2 || true
    fi
    if [ -s "${E2E_DIR:-/nonexistent}/stderr" ]; then
        echo "--- stderr:" >&2
        sed 's/^/| /' "$E2E_DIR/stderr" >&2
    fi
    exit 1
}

# e2e_poll DESCRIPTION COMMAND...: runs the command until it succeeds, or fails the test.
e2e_poll() {
    local description="$1"
    shift
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            e2e_fail "timed out after ${E2E_TIMEOUT}s waiting for $description"
        fi
        sleep 0.05
    done
}

e2e_screen_has() {
    e2e_screen | grep -qF -- "$1"
}

e2e_screen_has_or_ended() {
    if e2e_screen_has "$1"; then
        return 0
    fi
    if e2e_pane_dead; then
        e2e_fail "the program ended before \"$1\" stood on the screen"
    fi
    return 1
}

# e2e_wait_for TEXT: until the text stands somewhere on the screen.
e2e_wait_for() {
    e2e_poll "\"$1\" on the screen" e2e_screen_has_or_ended "$1"
}

e2e_screen_unchanged() {
    local now
    now="$(e2e_screen -e)"
    if [ "$now" = "${E2E_LAST_SCREEN:-}" ]; then
        return 0
    fi
    E2E_LAST_SCREEN="$now"
    sleep 0.1
    return 1
}

# e2e_wait_settled TEXT: until the text is on the screen and the screen has stopped changing
# (tmux may show a repaint half done).
e2e_wait_settled() {
    e2e_wait_for "$1"
    E2E_LAST_SCREEN=""
    e2e_poll "the screen to settle" e2e_screen_unchanged
}

e2e_pane_dead() {
    [ "$(e2e_format '#{pane_dead}')" = 1 ]
}

# e2e_program_gone PID: the pane's program has ended and the tmux server has collected it. Until
# then its id still answers kill(PID, 0), and a program started next takes the files of that id
# for a running program's and leaves them. The pane is dead as soon as the program's end closes
# its terminal, which can come first; and a tmux built with utempter can miss the SIGCHLD and
# keep the ended program a zombie until another child ends, so its server is sent the SIGCHLD.
e2e_program_gone() {
    e2e_pane_dead || return 1
    kill -0 "$1" 2>/dev/null || return 0
    kill -CHLD "$(e2e_format '#{pid}')" 2>/dev/null || true
    return 1
}

# e2e_wait_exit [N]: until the program started by the N-th e2e_start (the last one by
# default) has ended; prints its exit status (128+n for signal n).
e2e_wait_exit() {
    local status="$E2E_DIR/status.${1:-$E2E_SESSIONS}"
    e2e_wait_file "$status"
    cat "$status"
}

e2e_file_exists() {
    [ -e "$1" ]
}

# e2e_wait_file PATH: until the file exists.
e2e_wait_file() {
    e2e_poll "the file $1" e2e_file_exists "$1"
}

# e2e_process_running REGEX: whether a process whose command line (arguments joined by blanks)
# matches the extended regular expression is running (a zombie is not), read from /proc.
e2e_process_running() {
    local stat cmdline state
    for stat in /proc/[0-9]*/stat; do
        cmdline="$(tr '\0' ' ' 2>/dev/null <"${stat%/stat}/cmdline")" || continue
        [[ "$cmdline" =~ $1 ]] || continue
        state="$(sed 's/.*) //' "$stat" 2>/dev/null | cut -c1)" || continue
        [ "$state" = Z ] || [ -z "$state" ] || return 0
    done
    return 1
}

e2e_alternate_on() {
    [ "$(e2e_format '#{alternate_on}')" = 1 ]
}

# e2e_wait_started: until the program has taken over the terminal (its own screen is up).
e2e_wait_started() {
    e2e_poll "the program to take over the terminal" e2e_alternate_on
}

# e2e_expect_eq WHAT EXPECTED ACTUAL
e2e_expect_eq() {
    if [ "$2" != "$3" ]; then
        e2e_fail "$1: expected [$2], got [$3]"
    fi
}

# e2e_answer PROMPT TEXT: waits for the prompt, types the text and Enter. The screen as
# captured has no trailing blanks, so neither has the prompt looked for.
e2e_answer() {
    e2e_wait_for "${1%"${1##*[! ]}"}"
    e2e_type "$2"
    e2e_keys Enter
}

# e2e_row_with COLUMN TEXT ...: an 80-column row with the texts at their columns, without the
# trailing blanks (as e2e_row gives a row).
e2e_row_with() {
    local row
    row="$(printf '%80s' '')"
    while [ $# -gt 0 ]; do
        local column="$1" text="$2"
        row="${row:0:column-1}${text}${row:column-1+${#text}}"
        shift 2
    done
    printf '%s' "${row%"${row##*[! ]}"}"
}

# e2e_repeat TEXT N: the text N times.
e2e_repeat() {
    local out="" i
    for ((i = 0; i < $2; i++)); do out+="$1"; done
    printf '%s' "$out"
}

# e2e_enter_statement: from the main menu, "N" and a whole statement: JOHN Q. PUBLIC with a
# balance forward of 100, a charge of 25.50 and a payment of 40, no own comment. Ends when
# the review screen stands.
e2e_enter_statement() {
    e2e_type N
    e2e_answer "Customer's  Name: " "JOHN Q. PUBLIC"
    e2e_answer "Customer Address: " "44 ELM ROAD"
    e2e_answer "City, State, Zip: " "DECATUR, IL 62521"
    e2e_answer "Enter Balance Forward \$" "100"
    e2e_wait_for "Line No. 1"
    e2e_answer "Enter Date of Transaction (MM/DD/YY): " "03/01/89"
    e2e_answer "Enter Invoice No. or [ENTER] only if none: " "A1001"
    e2e_answer "Transaction Description " "WIDGETS"
    e2e_answer "Enter Charges / Debits \$ " "25.50"
    e2e_answer "Enter Credits/Payments \$ " ""
    e2e_wait_for "Add Another Transaction (Y/N)"
    e2e_type y
    e2e_wait_for "Line No. 2"
    e2e_answer "Enter Date of Transaction (MM/DD/YY): " "03/05/89"
    e2e_answer "Enter Invoice No. or [ENTER] only if none: " ""
    e2e_answer "Transaction Description " "PAYMENT"
    e2e_answer "Enter Charges / Debits \$ " ""
    e2e_answer "Enter Credits/Payments \$ " "40"
    e2e_wait_for "Add Another Transaction (Y/N)"
    e2e_type n
    e2e_wait_for "Enter your own comment (Y/N)"
    e2e_type n
    e2e_wait_settled "Please pay last amount in 'Balance' column."
}

# e2e_write_statement FILE NAME BALANCE: a statement file as the program reads it, for NAME
# with the balance forward and two lines (a charge of 25.50, a payment of 40).
e2e_write_statement() {
    printf '"%s","44 ELM ROAD","DECATUR, IL 62521",%s,"L",2\r\n' "$2" "$3" >"$1"
    printf '"03/01/89","A1001","WIDGETS",25.5,0\r\n' >>"$1"
    printf '"03/05/89","","PAYMENT",0,40\r\n' >>"$1"
    printf '0,"",2\r\n' >>"$1"
}

# e2e_slow_writes_shim [MS]: builds a library for LD_PRELOAD that holds every write to a plain
# file, every fsync, syncfs, ftruncate and rename for MS milliseconds (default 20; the terminal
# is written at full speed), so that a kill falls inside a save more often; prints its path, or
# nothing when it does not build.
e2e_slow_writes_shim() {
    cat >"$E2E_DIR/slow_writes.cpp" <<EOF
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
namespace {
void hold() {
    timespec pause{0, ${1:-20} * 1000 * 1000};
    nanosleep(&pause, nullptr);
}
bool isFile(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace
extern "C" int fsync(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    hold();
    return real(fd);
}
extern "C" int syncfs(int fd) {
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "syncfs"));
    hold();
    return real(fd);
}
extern "C" int rename(const char* from, const char* to) {
    static auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    hold();
    return real(from, to);
}
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(
        dlsym(RTLD_NEXT, "renameat2"));
    hold();
    return real(fromDir, from, toDir, to, flags);
}
extern "C" int ftruncate(int fd, off_t length) {
    static auto real = reinterpret_cast<int (*)(int, off_t)>(dlsym(RTLD_NEXT, "ftruncate"));
    hold();
    return real(fd, length);
}
extern "C" ssize_t write(int fd, const void* data, size_t size) {
    static auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    if (isFile(fd)) {
        hold();  // files only: the terminal is written at full speed
    }
    return real(fd, data, size);
}
EOF
    if g++ -shared -fPIC -o "$E2E_DIR/slow_writes.so" "$E2E_DIR/slow_writes.cpp" -ldl 2>/dev/null; then
        echo "$E2E_DIR/slow_writes.so"
    fi
}

# e2e_write_long_statement FILE NAME CHARGE: a statement file as the program writes it, 38
# lines, 15 of them in use with charges of CHARGE times the line number (plus .5), so that the
# review shows one page and "M" leads back to the menu.
e2e_write_long_statement() {
    local i
    {
        printf '"%s","12 HARBOUR ROAD","PORTSMOUTH, NH 03801",120.5,"L",36\r\n' "$2"
        for ((i = 1; i <= 36; i++)); do
            if ((i <= 15)); then
                printf '"03-%02d-89","%d","HARDWARE ITEM %d",%d.5,0\r\n' "$i" $((4000 + i)) \
                    "$i" $(($3 * i))
            else
                printf '"","","",0,0\r\n'
            fi
        done
        printf '0,"",15\r\n'
    } >"$1"
}

# e2e_load FILE: from the main menu, "L" and the name; ends on the review screen.
e2e_load() {
    e2e_type L
    e2e_answer "Enter Filename (8 Char. Max + 3 Char. Ext.): " "$1"
    e2e_wait_settled "M Menu"
}

# e2e_print_loaded FILE COPIES: from the main menu, loads the statement file with "L", leaves
# the review with "M" and prints it with "P" in the copies, without labels; ends at the menu.
e2e_print_loaded() {
    e2e_load "$1"
    e2e_type M
    e2e_wait_settled "Customer  :"
    e2e_type P
    e2e_answer "Enter Number of Copies to Print: " "$2"
    # Keys typed while the rows print would stop the run: answer only when asked.
    e2e_wait_for "Print cut-and-paste labels and envelope insert? (Y/N)"
    e2e_type N
    e2e_wait_settled "Customer  :"
}

# e2e_quit [N]: F2 and "S" at the main menu; the program (of the N-th start, by default the
# last) must end with status 0.
e2e_quit() {
    e2e_keys F2
    e2e_wait_for "Enter [S] SYSTEM or [M] MENU: "
    e2e_type S
    e2e_keys Enter
    e2e_expect_eq "exit status after S at the quit question" 0 "$(e2e_wait_exit "$@")"
}

# e2e_save NAME: from the main menu, "S" and the name.
e2e_save() {
    e2e_type S
    e2e_answer "Enter Filename (8 Char. Max + 3 Char. Ext.): " "$1"
}

# e2e_rename_customer NAME: from the review screen, "O", field 1 and the new name, then back to
# the main menu.
e2e_rename_customer() {
    e2e_type O
    e2e_answer "Enter Line Number to Change or [0] Menu: " 1
    e2e_answer "1. Customer's  Name: " "$1"
    e2e_wait_settled "M Menu"
    e2e_type M
    e2e_wait_settled "Customer  :  $1"
}

# e2e_run ARGS...: quentaro in the current folder without a terminal; its standard output in
# $E2E_DIR/out, its standard error in $E2E_DIR/err, its exit status in $status.
e2e_run() {
    set +e
    "$QUENTARO" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null
    status=$?
    set -e
}

e2e_pass() {
    echo "${E2E_PASSED:-1} passed, 0 failed"
}

# The PC colour (0 black, 1 blue, ... 7 light grey) of a terminal colour index (0 black,
# 1 red, ...), for the dark eight.
E2E_PC_COLOR=(0 4 2 6 1 5 3 7)

# e2e_cells ROW: the cells of a screen row, one line each: "COLUMN FG BG CHARACTER", with the
# colours as PC numbers (foreground 0..15, background 0..7) read from tmux's colour escapes.
# Bold with a dark foreground counts as the bright colour, as eight-colour terminals show it.
e2e_cells() {
    local line
    line="$(e2e_row "$1" -e -N)"
    local fg=7 bg=0 bold=0 column=1 i=0 n=${#line} ch params code
    local -a codes
    while [ "$i" -lt "$n" ]; do
        ch="${line:i:1}"
        if [ "$ch" = $'\e' ]; then
            params="${line:i+2}"
            params="${params%%m*}"
            i=$((i + 3 + ${#params}))
            IFS=';' read -r -a codes <<<"${params:-0}"
            local k=0
            while [ "$k" -lt "${#codes[@]}" ]; do
                code="${codes[k]:-0}"
                case "$code" in
                    0) fg=7 bg=0 bold=0 ;;
                    1) bold=1 ;;
                    22) bold=0 ;;
                    3[0-7]) fg=${E2E_PC_COLOR[code - 30]} ;;
                    39) fg=7 ;;
                    4[0-7]) bg=${E2E_PC_COLOR[code - 40]} ;;
                    49) bg=0 ;;
                    9[0-7]) fg=$((E2E_PC_COLOR[code - 90] + 8)) ;;
                    10[0-7]) bg=${E2E_PC_COLOR[code - 100]} ;;
                    38 | 48)
                        # 38;5;N: N below 16 is one of the sixteen colours
                        local index="${codes[k + 2]:-0}" pc
                        pc=$((E2E_PC_COLOR[index % 8] + (index >= 8 ? 8 : 0)))
                        if [ "$code" = 38 ]; then fg=$pc; else bg=$((pc % 8)); fi
                        k=$((k + 2))
                        ;;
                esac
                k=$((k + 1))
            done
            continue
        fi
        local shown=$fg
        if [ "$bold" = 1 ] && [ "$fg" -lt 8 ]; then
            shown=$((fg + 8))
        fi
        echo "$column $shown $bg $ch"
        column=$((column + 1))
        i=$((i + 1))
    done
}

# e2e_expect_colors ROW FIRST LAST FG BG: every cell of columns FIRST..LAST of ROW has the pair.
e2e_expect_colors() {
    local row="$1" first="$2" last="$3" fg="$4" bg="$5" column cfg cbg ch seen=0
    while read -r column cfg cbg ch; do
        if [ "$column" -ge "$first" ] && [ "$column" -le "$last" ]; then
            seen=$((seen + 1))
            if [ "$cfg $cbg" != "$fg $bg" ]; then
                e2e_fail "row $row column $column ('$ch'): colours $cfg on $cbg, expected $fg on $bg"
            fi
        fi
    done < <(e2e_cells "$row")
    e2e_expect_eq "cells drawn in row $row, columns $first..$last" $((last - first + 1)) "$seen"
}

# e2e_open_menu [ARGS...]: starts quentaro, passes the start-up notice with a space and waits
# until the main menu stands.
e2e_open_menu() {
    e2e_start "$@"
    e2e_wait_for "Press any key"
    e2e_keys Space
    e2e_wait_settled "Customer  :"
}

# e2e_colors_at ROW COLUMN: the colours of one cell as "FG BG" (PC numbers, as e2e_cells).
e2e_colors_at() {
    e2e_cells "$1" | awk -v c="$2" '$1 == c { print $2 " " $3 }'
}

# e2e_highlight_on ROW COLUMN [SELECT KEY]: whether the main-menu item at ROW, COLUMN is the
# one in the select pair (all 17 cells), the other five in the key pair, and the cursor on the
# item's first column. The pairs are "FG BG" texts, those of scheme 3 unless given.
e2e_highlight_on() {
    local select="${3:-14 1}" key="${4:-14 0}" expected="" actual="" row column
    for row in 3 4 5; do
        for column in 4 40; do
            if [ "$row $column" = "$1 $2" ]; then
                expected+="$row $column $select;"
            else
                expected+="$row $column $key;"
            fi
        done
        actual+="$(e2e_cells "$row" | awk -v r="$row" '
            function add(c, p, seen) {
                seen = c in pair
                if (!seen) pair[c] = p
                else if (pair[c] != p) pair[c] = "mixed"
            }
            $1 >= 4 && $1 <= 20 { add(4, $2 " " $3) }
            $1 >= 40 && $1 <= 56 { add(40, $2 " " $3) }
            END { printf "%s 4 %s;%s 40 %s;", r, pair[4], r, pair[40] }')"
    done
    [ "$actual" = "$expected" ] &&
        [ "$(e2e_format '#{cursor_y} #{cursor_x}')" = "$(($1 - 1)) $(($2 - 1))" ]
}

# e2e_bell_rang: whether the program has rung the terminal's bell since its session began or
# since the last e2e_bell_reset (tmux keeps a bell flag for the window).
e2e_bell_rang() {
    [ "$(e2e_format '#{window_bell_flag}')" = 1 ]
}

# e2e_wait_bell WHAT: until the bell has rung, then clears the flag for the next one.
e2e_wait_bell() {
    e2e_poll "the bell after $1" e2e_bell_rang
    e2e_bell_reset
}

# e2e_bell_reset: tmux clears a window's bell flag when the window is selected; a second window
# is selected for an instant and closed.
e2e_bell_reset() {
    e2e_tmux new-window -d -t "$E2E_SESSION:9" 'sleep 60'
    e2e_tmux select-window -t "$E2E_SESSION:9"
    e2e_tmux select-window -t "$E2E_SESSION:0"
    e2e_tmux kill-window -t "$E2E_SESSION:9"
    ! e2e_bell_rang || e2e_fail "the bell flag stays set"
}

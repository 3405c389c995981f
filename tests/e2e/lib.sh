# Helpers for the end-to-end tests: the real quentaro binary in a detached tmux session of
# exactly 80x25, in a temporary working folder. Source it, then call e2e_init "$1".
# Waiting is done by polling the screen until the expected text is there, with a generous
# time-out (E2E_TIMEOUT seconds, 30 by default: sanitizer builds start slowly).

set -euo pipefail

E2E_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
E2E_TIMEOUT="${E2E_TIMEOUT:-30}"
E2E_TERM="${E2E_TERM:-tmux-256color}"
E2E_SESSION=q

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

# A copy of the default STATESET in the working folder.
e2e_default_setup() {
    cp "$E2E_ROOT/data/STATESET" "$E2E_WORK/STATESET"
}

e2e_quote() {
    printf '%q ' "$@"
}

# e2e_start [ARGS...]: starts quentaro in the working folder as the session's only program;
# its standard error goes to $E2E_DIR/stderr. Terminal type: $E2E_TERM.
e2e_start() {
    local command
    command="cd $(e2e_quote "$E2E_WORK") && exec env TERM=$(e2e_quote "$E2E_TERM") LANG=C.UTF-8"
    command+=" $(e2e_quote "$QUENTARO" "$@") 2>$(e2e_quote "$E2E_DIR/stderr")"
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

e2e_new_session() {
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
        e2e_fail "the program ended (status $(e2e_format '#{pane_dead_status}')) before \"$1\" stood on the screen"
    fi
    return 1
}

# e2e_wait_for TEXT: until the text stands somewhere on the screen.
e2e_wait_for() {
    e2e_poll "\"$1\" on the screen" e2e_screen_has_or_ended "$1"
}

e2e_pane_dead() {
    [ "$(e2e_format '#{pane_dead}')" = 1 ]
}

# e2e_wait_exit: until the program has ended; prints its exit status (128+n for signal n).
e2e_wait_exit() {
    e2e_poll "the program to end" e2e_pane_dead
    local status signal
    status="$(e2e_format '#{pane_dead_status}')"
    signal="$(e2e_format '#{pane_dead_signal}')"
    if [ -z "$status" ] && [ -n "$signal" ]; then
        status=$((128 + signal))
    fi
    echo "$status"
}

e2e_file_exists() {
    [ -e "$1" ]
}

# e2e_wait_file PATH: until the file exists.
e2e_wait_file() {
    e2e_poll "the file $1" e2e_file_exists "$1"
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

e2e_pass() {
    echo "${E2E_PASSED:-1} passed, 0 failed"
}

#!/usr/bin/env bash
# The terminal is given back exactly as it was when the program is ended by a signal, under a
# plain sh (an interactive bash would repair the terminal itself and hide the damage): the
# end signals through the key loop, the crash signals through the async-safe handler.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_start_shell

count=0
for name in TERM HUP INT QUIT SEGV ABRT; do
    rm -f "$E2E_WORK"/{pid,rc,before,after,done}
    e2e_type "ulimit -c 0; stty -a >before; sh -c 'echo \$\$ >pid; exec $(printf %q "$QUENTARO")'; echo \$? >rc; stty -a >after; echo >done"
    e2e_keys Enter
    e2e_wait_file "$E2E_WORK/pid"
    e2e_wait_started
    kill "-$name" "$(cat "$E2E_WORK/pid")"
    e2e_wait_file "$E2E_WORK/done"

    e2e_expect_eq "exit status after SIG$name" "$((128 + $(kill -l "$name")))" "$(cat "$E2E_WORK/rc")"
    if ! diff "$E2E_WORK/before" "$E2E_WORK/after" >"$E2E_DIR/diff"; then
        cat "$E2E_DIR/diff" >&2
        e2e_fail "the terminal modes differ after SIG$name"
    fi
    e2e_expect_eq "alternate screen after SIG$name" 0 "$(e2e_format '#{alternate_on}')"
    e2e_expect_eq "cursor shown after SIG$name" 1 "$(e2e_format '#{cursor_flag}')"
    e2e_keys C-l
    count=$((count + 1))
done
E2E_PASSED=$count e2e_pass

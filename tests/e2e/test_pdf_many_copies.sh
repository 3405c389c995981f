#!/usr/bin/env bash
# Very many copies to a PDF destination on the real binary: each document of a thousand pages
# is written as soon as it is full, so the memory the program has ever used (VmHWM) stays
# where it stood after the first documents; a key stops the run, the document in progress is
# written, and the program goes on at the main menu.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
if ! command -v pdfinfo >/dev/null 2>&1; then
    echo "skipped: poppler-utils (pdfinfo) is not installed"
    exit 0
fi
# Under AddressSanitizer freed memory is held back for a while (256 MB by default), which
# would look like growth; a small quarantine keeps the measure about the program.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"
e2e_default_setup
e2e_write_statement "$E2E_WORK/A.STA" "JOHN Q. PUBLIC" 100
mkdir "$E2E_WORK/out"

e2e_open_menu --printer out/M.pdf
e2e_load A.STA
e2e_type M
e2e_wait_settled "Customer  :"
e2e_type P
e2e_answer "Enter Number of Copies to Print: " 9999999
e2e_wait_for "Press any key to stop printing"

# The program itself: the child of the pane's shell.
pid="$(ps -o pid= --ppid "$(e2e_format '#{pane_pid}')" | tr -d ' ')"
[ -n "$pid" ] && [ -r "/proc/$pid/status" ] || e2e_fail "cannot find the program's process"
hwm() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status"
}

e2e_wait_file "$E2E_WORK/out/M-0002.pdf"
first="$(hwm)"
e2e_wait_file "$E2E_WORK/out/M-0008.pdf"
later="$(hwm)"
echo "VmHWM after 2 documents: $first kB, after 8: $later kB"
# Six more documents of a thousand pages each: had their pages been held, that is 6,000
# copies of about 11 kB more.
[ "$later" -le $((first + 16 * 1024)) ] ||
    e2e_fail "memory grew from $first kB to $later kB over six documents"

# A key stops the run; the program stays at the main menu (whose upper rows stood all along).
printing_stopped() {
    e2e_pane_dead && e2e_fail "the program ended"
    ! e2e_screen_has "Press any key to stop printing"
}
e2e_keys Space
e2e_poll "the run to stop" printing_stopped
e2e_wait_settled "Customer  :"
e2e_expect_eq "pages of a full document" 1000 \
    "$(pdfinfo "$E2E_WORK/out/M-0001.pdf" | awk '/^Pages:/ { print $2 }')"
e2e_quit
last="$(cd "$E2E_WORK/out" && ls M-*.pdf | sort | tail -1)"
pages="$(pdfinfo "$E2E_WORK/out/$last" | awk '/^Pages:/ { print $2 }')"
[ "$pages" -ge 1 ] && [ "$pages" -le 1000 ] || e2e_fail "$last has $pages pages"
leftovers="$(cd "$E2E_WORK/out" && ls -A | grep -v '^M-[0-9]*\.pdf$' || true)"
e2e_expect_eq "files other than the documents" "" "$leftovers"
e2e_pass

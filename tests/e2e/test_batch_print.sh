#!/usr/bin/env bash
# Month-end batch printing on the real binary: quentaro --print A B --copies 2 prints the
# same bytes as loading and printing each file from the screen, without drawing a screen;
# a missing file is named on stderr with its reason and skipped, the others printed, status 2;
# to a PDF destination the documents made are listed on stdout.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_write_statement "$E2E_WORK/A.STA" "JOHN Q. PUBLIC" 100
e2e_write_statement "$E2E_WORK/B.STA" "MARY SMITH" 0

# run_batch FOLDER ARGS...: quentaro in the folder, without a terminal.
run_batch() {
    local folder="$1"
    shift
    set +e
    (cd "$folder" && "$QUENTARO" "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err" </dev/null)
    status=$?
    set -e
}

mkdir "$E2E_DIR/batch"
cp "$E2E_WORK/STATESET" "$E2E_WORK/A.STA" "$E2E_WORK/B.STA" "$E2E_DIR/batch/"
day_before="$(date +%m-%d-%Y)"
run_batch "$E2E_DIR/batch" --print A.STA B.STA --copies 2
e2e_expect_eq "batch exit status" 0 "$status"
e2e_expect_eq "batch standard error" "" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "batch standard output" "" "$(cat "$E2E_DIR/out")"
batch="$E2E_DIR/batch/PRINTER.PRN"
e2e_expect_eq "line advances of two files in two copies" 244 "$(tr -cd '\n' <"$batch" | wc -c)"
e2e_expect_eq "copy lines" 2 "$(grep -c "COPY 2 of 2" "$batch")"

# The same files printed from the screen, one after the other.
e2e_open_menu
e2e_print_loaded A.STA 2
e2e_print_loaded B.STA 2
e2e_quit
day_after="$(date +%m-%d-%Y)"
if [ "$day_before" = "$day_after" ]; then
    cmp "$batch" "$E2E_WORK/PRINTER.PRN" >&2 ||
        e2e_fail "the batch bytes differ from those printed from the screen"
fi
E2E_PASSED=1

# A missing file: its name and what happened, status 2, the files around it printed.
mkdir "$E2E_DIR/missing"
cp "$E2E_WORK/STATESET" "$E2E_WORK/A.STA" "$E2E_WORK/B.STA" "$E2E_DIR/missing/"
run_batch "$E2E_DIR/missing" --print A.STA MISSING.STA B.STA
e2e_expect_eq "exit status with a missing file" 2 "$status"
e2e_expect_eq "standard error with a missing file" \
    "quentaro: MISSING.STA: file not found (error 53)" "$(cat "$E2E_DIR/err")"
printed="$E2E_DIR/missing/PRINTER.PRN"
e2e_expect_eq "line advances of the two others" 122 "$(tr -cd '\n' <"$printed" | wc -c)"
grep -qF "JOHN Q. PUBLIC" "$printed" || e2e_fail "A.STA was not printed"
grep -qF "MARY SMITH" "$printed" || e2e_fail "B.STA was not printed after the missing file"

# Without STATESET nothing is printed.
mkdir "$E2E_DIR/nosetup"
cp "$E2E_WORK/A.STA" "$E2E_DIR/nosetup/"
run_batch "$E2E_DIR/nosetup" --print A.STA
e2e_expect_eq "exit status without STATESET" 2 "$status"
e2e_expect_eq "standard error without STATESET" "quentaro: STATESET: file not found (error 53)
quentaro: there is no STATESET in $(cd "$E2E_DIR/nosetup" && pwd -P); create the default one with: quentaro --init" \
    "$(cat "$E2E_DIR/err")"
[ ! -e "$E2E_DIR/nosetup/PRINTER.PRN" ] || e2e_fail "printed without STATESET"
# To a PDF destination named per customer: each document is listed on standard output.
mkdir "$E2E_DIR/pdf" "$E2E_DIR/pdf/out"
cp "$E2E_WORK/STATESET" "$E2E_WORK/A.STA" "$E2E_WORK/B.STA" "$E2E_DIR/pdf/"
day="$(date +%Y-%m-%d)"
run_batch "$E2E_DIR/pdf" --print A.STA B.STA --printer 'out/{customer}-{date}.pdf' --paper a4
e2e_expect_eq "PDF batch exit status" 0 "$status"
e2e_expect_eq "PDF batch standard error" "" "$(cat "$E2E_DIR/err")"
if [ "$day" = "$(date +%Y-%m-%d)" ]; then
    e2e_expect_eq "documents listed" \
        "$(printf 'out/JOHN-Q-PUBLIC-%s.pdf\nout/MARY-SMITH-%s.pdf' "$day" "$day")" \
        "$(cat "$E2E_DIR/out")"
fi
while command -v pdfinfo >/dev/null 2>&1 && read -r made; do
    e2e_expect_eq "pages of $made" 1 "$(pdfinfo "$E2E_DIR/pdf/$made" | awk '/^Pages:/ { print $2 }')"
    pdfinfo "$E2E_DIR/pdf/$made" | grep -q "^Page size: *595.276 x 841.89 pts (A4)" ||
        e2e_fail "$made is not A4"
done <"$E2E_DIR/out"
E2E_PASSED=4 e2e_pass

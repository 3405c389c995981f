#!/usr/bin/env bash
# The CSV of --summary --csv and --export opened by a real spreadsheet engine (Gnumeric's
# ssconvert): texts that begin like a formula (a customer named =1+1, a description -5% OFF)
# stay the texts they are, and the amounts are numbers. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
if ! command -v ssconvert >/dev/null 2>&1; then
    echo "skipped: ssconvert is not installed (Debian package gnumeric; scripts/deps --test installs it)"
    exit 0
fi
cd "$E2E_WORK"
"$QUENTARO" --init >/dev/null
printf '"=1+1","1 MAIN ST","SPRINGFIELD",0,"L",2\r\n' >SUM.STA
printf '"03/01/89","@A1","-5%% OFF",580,0\r\n"03/02/89","+7","=HYPERLINK(1)",0,640\r\n' >>SUM.STA
printf '0,"",2\r\n' >>SUM.STA

# cells CSV: the cells as the spreadsheet holds them, one row a line, "|" between cells; a
# number without its formatting, so that 580.00 read as text would show as it stands.
cells() {
    ssconvert --export-type=Gnumeric_stf:stf_assistant \
        -O 'separator=| quoting-mode=never format=raw' "$1" "$E2E_DIR/cells.txt" >/dev/null 2>&1 ||
        e2e_fail "ssconvert could not read $1"
    tr -d '\r' <"$E2E_DIR/cells.txt"
}

# The engine runs a formula it finds in a CSV: the test would see it.
printf '"File","Customer"\r\n"SUM.STA","=1+1"\r\n' >"$E2E_DIR/unguarded.csv"
e2e_expect_eq "an unguarded formula" "SUM.STA|2" "$(cells "$E2E_DIR/unguarded.csv" | tail -n 1)"

"$QUENTARO" --summary --csv --as-of 03/31/89 >"$E2E_DIR/summary.csv"
e2e_expect_eq "the summary's record" "SUM.STA|=1+1|2|32569|-60|0|-60|0|0|0||" \
    "$(cells "$E2E_DIR/summary.csv" | tail -n 1)"
"$QUENTARO" --export SUM.STA >"$E2E_DIR/export.csv"
e2e_expect_eq "the export's records" "SUM.STA|=1+1||||Balance Forward|||0
SUM.STA|=1+1|1|32568|@A1|-5% OFF|580|0|580
SUM.STA|=1+1|2|32569|+7|=HYPERLINK(1)|0|640|-60" "$(cells "$E2E_DIR/export.csv" | tail -n 3)"
E2E_PASSED=3 e2e_pass

#!/usr/bin/env bash
# The month-end summary and export of the real binary on a folder of statement files: the
# table, the CSV, the export, a file that does not load, and nothing written. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
cd "$E2E_WORK"
count=0

"$QUENTARO" --init >/dev/null
# A charge of 100 in January, a payment of 30 in March: 70 is open from January.
printf '"ACME SUPPLY","1 Main St","Springfield",0,"L",2\r\n' >ACME.STA
printf '"01/10/89","A-1","Paint",100,0\r\n"03/01/89","","Payment",0,30\r\n' >>ACME.STA
printf '0,"",2\r\n' >>ACME.STA
cp "$E2E_ROOT/tests/data/STMT_HAND.TXT" JANE.STA
before=$(ls -l --time-style=full-iso)

e2e_run --summary --as-of 03/31/89
e2e_expect_eq "summary status" 0 "$status"
grep -qE '^ACME\.STA +ACME SUPPLY +2 +03/01/89 +\$70\.00$' "$E2E_DIR/out" ||
    e2e_fail "no ACME row in: $(cat "$E2E_DIR/out")"
grep -qE '^ +\$0\.00 +\$0\.00 +\$0\.00 +\$70\.00 +\$0\.00$' "$E2E_DIR/out" ||
    e2e_fail "ACME's 70 is not 61-90 days old: $(cat "$E2E_DIR/out")"
grep -qE '^TOTAL +2 statements' "$E2E_DIR/out" || e2e_fail "no totals row"
count=$((count + 1))

e2e_run --csv --summary --as-of=03/31/89
e2e_expect_eq "csv status" 0 "$status"
e2e_expect_eq "csv header" \
    '"File","Customer","Lines","Last date","Balance","Prior","0-30","31-60","61-90","Over 90","Unread date","Prior unexplained"' \
    "$(head -n 1 "$E2E_DIR/out" | tr -d '\r')"
grep -qF '"ACME.STA","ACME SUPPLY",2,"03/01/89",70.00,0.00,0.00,0.00,70.00,0.00,""' "$E2E_DIR/out" ||
    e2e_fail "no ACME record in: $(cat "$E2E_DIR/out")"
count=$((count + 1))

e2e_run --export ACME.STA
e2e_expect_eq "export status" 0 "$status"
e2e_expect_eq "export records" 4 "$(wc -l <"$E2E_DIR/out")"
grep -qF '"ACME.STA","ACME SUPPLY",2,"03/01/89","","Payment",0.00,30.00,70.00' "$E2E_DIR/out" ||
    e2e_fail "no payment line in: $(cat "$E2E_DIR/out")"
count=$((count + 1))

# A named file that does not load is named with what happened and skipped; the others are
# summed. Of the folder, it is a file that is not a statement file and is passed over.
printf '"CUT' >CUT.STA
e2e_run --summary --as-of 03/31/89 ACME.STA CUT.STA JANE.STA
e2e_expect_eq "status with a file that does not load" 2 "$status"
e2e_expect_eq "message for it" "quentaro: CUT.STA: not a complete statement file (error 62)" \
    "$(cat "$E2E_DIR/err")"
grep -qE '^TOTAL +2 statements' "$E2E_DIR/out" || e2e_fail "the others were not summed"
e2e_run --summary --as-of 03/31/89
e2e_expect_eq "status with a file that is not a statement" 0 "$status"
e2e_expect_eq "the table's last line" \
    "1 file of the folder is not a statement and was passed over." "$(tail -n 1 "$E2E_DIR/out")"
rm CUT.STA
count=$((count + 1))

e2e_expect_eq "the folder after the summaries" "$before" "$(ls -l --time-style=full-iso)"
count=$((count + 1))

E2E_PASSED=$count e2e_pass

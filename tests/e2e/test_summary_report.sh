#!/usr/bin/env bash
# The receivables report of the real binary: quentaro --summary --pdf under the umask 022 from a
# private (600) statement is private too; an existing report is replaced; --paper; and the
# usage errors, which write nothing. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
cd "$E2E_WORK"
umask 022
count=0

"$QUENTARO" --init >/dev/null
# A charge of 100 in January, a payment of 30 in March: 70 is open from January.
printf '"ACME SUPPLY","1 Main St","Springfield",0,"L",2\r\n' >ACME.STA
printf '"01/10/89","A-1","Paint",100,0\r\n"03/01/89","","Payment",0,30\r\n' >>ACME.STA
printf '0,"",2\r\n' >>ACME.STA
cp "$E2E_ROOT/tests/data/STMT_HAND.TXT" JANE.STA
chmod 600 ACME.STA
chmod 644 JANE.STA
mkdir out

e2e_run --summary --as-of 03/31/89 --pdf out/MARCH.pdf
e2e_expect_eq "report status" 0 "$status"
e2e_expect_eq "nothing on standard output" "" "$(cat "$E2E_DIR/out")"
e2e_expect_eq "nothing on standard error" "" "$(cat "$E2E_DIR/err")"
e2e_expect_eq "the report's mode, from a 600 statement under umask 022" 600 \
    "$(stat -c %a out/MARCH.pdf)"
pdftotext -layout out/MARCH.pdf "$E2E_DIR/report.txt"
grep -qE '^ *ACME\.STA +ACME SUPPLY +2 +03/01/89 +\$70\.00$' "$E2E_DIR/report.txt" ||
    e2e_fail "no ACME row in: $(cat "$E2E_DIR/report.txt")"
grep -qF 'Open balances as of 03/31/1989' "$E2E_DIR/report.txt" || e2e_fail "no as-of line"
e2e_expect_eq "the paper" "612 x 792 pts (letter)" \
    "$(pdfinfo out/MARCH.pdf | sed -n 's/^Page size: *//p')"
count=$((count + 1))

# The file is made again from the statements, in the mode they allow, on A4 now.
chmod 644 ACME.STA
printf 'an old report' >out/MARCH.pdf
chmod 666 out/MARCH.pdf
inode="$(stat -c %i out/MARCH.pdf)"
e2e_run --summary --as-of 03/31/89 --pdf out/MARCH.pdf --paper A4
e2e_expect_eq "second report status" 0 "$status"
[ "$(stat -c %i out/MARCH.pdf)" != "$inode" ] || e2e_fail "the report was not replaced"
e2e_expect_eq "the replaced report's mode" 644 "$(stat -c %a out/MARCH.pdf)"
e2e_expect_eq "the paper of --paper A4" "595.276 x 841.89 pts (A4)" \
    "$(pdfinfo out/MARCH.pdf | sed -n 's/^Page size: *//p')"
count=$((count + 1))

# Usage errors, each with its line and status 2, and nothing written.
mkdir out/OLD.pdf
before=$(ls -lR --time-style=full-iso)
while IFS='|' read -r words message; do
    read -ra args <<<"$words"
    e2e_run "${args[@]}"
    e2e_expect_eq "status of ${words}" 2 "$status"
    e2e_expect_eq "message of ${words}" "$message" "$(cat "$E2E_DIR/err")"
done <<'EOF'
--summary --pdf out/MARCH|quentaro: --pdf needs a file name ending in .pdf, not 'out/MARCH'
--summary --pdf missing/MARCH.pdf|quentaro: cannot write the report to missing/MARCH.pdf: the folder missing does not exist
--summary --pdf out|quentaro: --pdf needs a file name ending in .pdf, not 'out'
--summary --csv --pdf out/MARCH.pdf|quentaro: --pdf writes the report as a PDF document: it does not go with --csv
--summary --paper a4|quentaro: --paper applies to --summary with --pdf
--export --pdf out/MARCH.pdf|quentaro: --pdf applies to --summary
EOF
e2e_run --summary --pdf out/OLD.pdf
e2e_expect_eq "status of a report named as a folder" 2 "$status"
e2e_expect_eq "message of a report named as a folder" \
    "quentaro: cannot write the report to out/OLD.pdf: out/OLD.pdf is a folder" \
    "$(cat "$E2E_DIR/err")"
e2e_expect_eq "the folder after the usage errors" "$before" "$(ls -lR --time-style=full-iso)"
count=$((count + 1))

E2E_PASSED=$count e2e_pass

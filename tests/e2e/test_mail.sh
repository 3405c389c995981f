#!/usr/bin/env bash
# quentaro --mail through the real mail path: msmtp as the sendmail, delivering over SMTP to a
# local server on 127.0.0.1 that the test starts and stops (aiosmtpd). The messages received
# are read with Python's standard mail parser and their PDFs with pdftotext. Also: a customer
# name with accents and a comma, the sent log's skip and --again, a statement without lines,
# bad address rows, a missing EMAIL.CSV, a mail command that fails and msmtp without a server.
# No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
here="$(cd "$(dirname "$0")" && pwd)"
# The Python of the Debian packages (python3-aiosmtpd), also when another comes first on PATH.
python=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c 'import aiosmtpd' >/dev/null 2>&1; then
        python="$candidate"
        break
    fi
done
for tool in msmtp pdftotext; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed (scripts/deps --test installs it)"; exit 0; }
done
[ -n "$python" ] || { echo "skipped: python3-aiosmtpd is not installed (scripts/deps --test installs it)"; exit 0; }
count=0

server=""
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
}
trap 'stop_server; e2e_cleanup' EXIT
inbox="$E2E_DIR/inbox"
"$python" "$here/smtp_server.py" "$inbox" "$E2E_DIR/port" 600 &
server=$!
for _ in $(seq 300); do
    [ -s "$E2E_DIR/port" ] && break
    kill -0 "$server" 2>/dev/null || e2e_fail "the SMTP server did not start"
    sleep 0.1
done
[ -s "$E2E_DIR/port" ] || e2e_fail "the SMTP server did not start within 30 seconds"
port="$(cat "$E2E_DIR/port")"
cat >"$E2E_DIR/msmtprc" <<MSMTP
account default
host 127.0.0.1
port $port
from billing@example.com
auth off
tls off
timeout 20
MSMTP
chmod 600 "$E2E_DIR/msmtprc"
sendmail="msmtp -C $E2E_DIR/msmtprc -t -oi"

cd "$E2E_WORK"
# The letterhead of MÜLLER & SÖHNE (code page 437: 154 Ü, 153 Ö).
printf '"3","M\x9aLLER & S\x99HNE","1 MAIN ST","SPRINGFIELD","555-1234","","Y","",""\r\n' >STATESET
printf '"","","","",""\r\n0,0,0,0,0,0,0,0,0\r\n0,0,0,0\r\n""\r\n""\r\n""\r\n""\r\n' >>STATESET
# COLE, MÜLLER & CO. owes 60 for a charge of 03/01/89.
printf '"COLE, M\x9aLLER & CO.","2 RUE DE LA PAIX","PARIS",0,"L",1\r\n' >COLE.STA
printf '"03/01/89","C1","PARTS",60,0\r\n0,"",1\r\n' >>COLE.STA
e2e_write_statement ACME.STA "ACME SUPPLY" 100
e2e_write_statement BAD.STA "BAD ROW" 5
printf '"EMPTY","","",15,"L",0\r\n0,"",0\r\n' >EMPTY.STA
cat >EMAIL.CSV <<'CSV'
Email,Cc,file
cole@example.org,"books@example.org; boss@example.org",cole.sta
ap@acme.example.com,,ACME.STA
empty@example.com,,EMPTY.STA
bad@@example.com,,BAD.STA
CSV

# 1. Sent: each a message with its PDF; the statement without lines and the bad row named.
e2e_run --mail COLE.STA ACME.STA EMPTY.STA BAD.STA --from "Billing <billing@example.com>" \
    --sendmail "$sendmail"
e2e_expect_eq "status with a statement skipped" 2 "$status"
e2e_expect_eq "messages" 'quentaro: EMAIL.CSV:5: "bad@@example.com" is not an e-mail address: it holds "@"
quentaro: EMPTY.STA: no lines to mail
quentaro: BAD.STA: not mailed: its row of EMAIL.CSV (line 5) was refused' "$(cat "$E2E_DIR/err")"
e2e_expect_eq "listing" "COLE.STA: sent to cole@example.org, cc books@example.org, boss@example.org
ACME.STA: sent to ap@acme.example.com
2 statements sent" "$(cat "$E2E_DIR/out")"
e2e_expect_eq "messages received" 2 "$(ls "$inbox"/*.eml | wc -l)"
# The envelope: the sender, then To and Cc.
e2e_expect_eq "COLE's envelope" "billing@example.com
cole@example.org
books@example.org
boss@example.org" "$(cat "$inbox/1.env")"
"$python" "$here/read_mail.py" "$inbox/1.eml" "$E2E_DIR/cole.pdf" >"$E2E_DIR/cole.txt"
read_cole="$(cat "$E2E_DIR/cole.txt")"
today="$(date +%m-%d-%Y)"
for line in '"Billing" <billing@example.com>' \
    'To: "COLE, MÜLLER & CO." <cole@example.org>' \
    'Cc: "" <books@example.org>, "" <boss@example.org>' \
    "Subject: Statement $today from MÜLLER & SÖHNE" \
    "Attachment: COLE-MULLER-CO-$(date +%Y-%m-%d).pdf application/pdf" \
    'COLE, MÜLLER & CO.' \
    'Closing balance:          $60.00' \
    '  over 90 days:           $60.00'; do
    grep -qF -- "$line" <<<"$read_cole" || e2e_fail "COLE's message lacks [$line]: $read_cole"
done
grep -q '^Message-ID: <.*@example.com>$' <<<"$read_cole" || e2e_fail "Message-ID: $read_cole"
grep -q '^Defects:' <<<"$read_cole" && e2e_fail "the parser found defects: $read_cole"
# The attachment is the statement as printed.
pdftotext -layout "$E2E_DIR/cole.pdf" "$E2E_DIR/cole.pdf.txt"
for text in 'MÜLLER & SÖHNE' 'COLE, MÜLLER & CO.' '03/01/89' 'PARTS' '$60.00'; do
    grep -qF -- "$text" "$E2E_DIR/cole.pdf.txt" || e2e_fail "the PDF lacks [$text]: $(cat "$E2E_DIR/cole.pdf.txt")"
done
"$python" "$here/read_mail.py" "$inbox/2.eml" "$E2E_DIR/acme.pdf" >"$E2E_DIR/acme.txt"
grep -qF 'To: "ACME SUPPLY" <ap@acme.example.com>' "$E2E_DIR/acme.txt" || e2e_fail "$(cat "$E2E_DIR/acme.txt")"
pdftotext "$E2E_DIR/acme.pdf" - | grep -qF 'ACME SUPPLY' || e2e_fail "ACME's PDF"
e2e_expect_eq "log lines" 2 "$(wc -l <MAIL.LOG)"
grep -qF "$(printf 'COLE.STA\tsha256:%s\tcole@example.org\t<' "$(sha256sum COLE.STA | cut -d' ' -f1)")" MAIL.LOG ||
    e2e_fail "the log: $(cat MAIL.LOG)"
count=$((count + 1))

# 2. Again: nothing is sent twice by accident, which is no failure; --again sends.
e2e_run --mail COLE.STA ACME.STA --from billing@example.com --sendmail "$sendmail"
e2e_expect_eq "status of the second run" 0 "$status"
# The bad row is named again; it keeps no statement of this run from being mailed.
e2e_expect_eq "its errors" 'quentaro: EMAIL.CSV:5: "bad@@example.com" is not an e-mail address: it holds "@"' \
    "$(cat "$E2E_DIR/err")"
grep -qE '^COLE\.STA: already sent to cole@example.org on [0-9-]+ [0-9:]+ [-+][0-9]{4}; not sent again \(--again sends it\)$' \
    "$E2E_DIR/out" || e2e_fail "$(cat "$E2E_DIR/out")"
e2e_expect_eq "its last line" "0 statements sent, 2 sent before and not again" "$(tail -n 1 "$E2E_DIR/out")"
e2e_expect_eq "nothing more received" 2 "$(ls "$inbox"/*.eml | wc -l)"
e2e_run --mail ACME.STA --from billing@example.com --sendmail "$sendmail" --again
e2e_expect_eq "status of --again" 0 "$status"
e2e_expect_eq "received with --again" 3 "$(ls "$inbox"/*.eml | wc -l)"
e2e_expect_eq "log lines after --again" 3 "$(wc -l <MAIL.LOG)"
count=$((count + 1))

# 3. A mail command that fails, and msmtp with no server to reach: not sent, not logged.
e2e_run --mail ACME.STA --from billing@example.com --again \
    --sendmail 'cat >/dev/null; echo "relay access denied" >&2; exit 75'
e2e_expect_eq "status of a failing command" 2 "$status"
e2e_expect_eq "its message" \
    "quentaro: ACME.STA: not sent: the mail command failed: relay access denied (error 57)" \
    "$(tail -n 1 "$E2E_DIR/err")"
stop_server
e2e_run --mail ACME.STA --from billing@example.com --again --sendmail "$sendmail"
e2e_expect_eq "status without a server" 2 "$status"
grep -qE '^quentaro: ACME\.STA: not sent: the mail command failed: msmtp: .*127\.0\.0\.1.* \(error 57\)$' \
    "$E2E_DIR/err" || e2e_fail "msmtp's failure: $(cat "$E2E_DIR/err")"
e2e_expect_eq "log lines after the failures" 3 "$(wc -l <MAIL.LOG)"
count=$((count + 1))

# 4. Without EMAIL.CSV nothing is mailed; EMAIL.CSV and MAIL.LOG are never statements.
mv EMAIL.CSV ADDRESSES.TXT
e2e_run --mail ACME.STA --from billing@example.com --sendmail "$sendmail"
e2e_expect_eq "status without EMAIL.CSV" 2 "$status"
e2e_expect_eq "its first message" "quentaro: EMAIL.CSV: file not found (error 53)" \
    "$(head -n 1 "$E2E_DIR/err")"
mv ADDRESSES.TXT EMAIL.CSV
e2e_run --summary
grep -qF '5 files of the folder are not statements' "$E2E_DIR/out" &&
    e2e_fail "EMAIL.CSV or MAIL.LOG read as a statement: $(cat "$E2E_DIR/out")"
grep -qE '^TOTAL +4 statements' "$E2E_DIR/out" || e2e_fail "$(cat "$E2E_DIR/out")"
count=$((count + 1))

E2E_PASSED=$count e2e_pass

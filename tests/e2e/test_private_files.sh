#!/usr/bin/env bash
# Private stays private, on the real program under umask 022: what the month-end commands make
# from a statement of mode 600 (an outbox message, a PDF document, the archive file) is 600, one
# made from a statement with an ACL has that ACL with its mask, the run's one PDF is as private
# as its most private statement, MAIL.LOG and IMPORT.LOG no more readable than STATESET (its
# ACL with them, their owner's read and write kept), the folders the
# program makes have the working folder's mode under the umask, and a printer file the user
# names keeps its own mode. No tmux needed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1" --no-tmux
command -v getfacl >/dev/null 2>&1 || { echo "skipped: getfacl is not installed (scripts/deps --test installs it)"; exit 0; }

cd "$E2E_WORK"
umask 022
chmod 750 "$E2E_WORK"
e2e_default_setup
chmod 600 STATESET
e2e_write_statement PRIV.STA "PRIVATE" 100
e2e_write_statement OPEN.STA "OPEN" 50
e2e_write_statement ACL.STA "SHARED WITH ONE" 10
chmod 600 PRIV.STA ACL.STA
chmod 644 OPEN.STA
if ! setfacl -m u:65534:r ACL.STA 2>/dev/null; then
    echo "skipped: this file system takes no ACL"
    exit 0
fi
printf 'File,Email\nPRIV.STA,p@example.com\nOPEN.STA,o@example.com\nACL.STA,a@example.com\n' >EMAIL.CSV
mode() { stat -c %a "$1"; }
acl() { getfacl --omit-header --absolute-names --numeric "$1" | grep -v '^$'; }
statement_acl="$(acl ACL.STA)"
e2e_expect_eq "the statement's ACL" "user::rw-
user:65534:r--
group::---
mask::r--
other::---" "$statement_acl"

# 1. The outbox: made with the working folder's mode under the umask; each message as private
# as its statement, the ACL with it.
e2e_run --mail PRIV.STA OPEN.STA ACL.STA --from billing@example.com --outbox out
e2e_expect_eq "outbox status" 0 "$status"
e2e_expect_eq "outbox folder" 750 "$(mode out)"
e2e_expect_eq "a private statement's message" 600 "$(mode "out/PRIVATE-$(date +%Y-%m-%d).eml")"
e2e_expect_eq "an open statement's message" 644 "$(mode "out/OPEN-$(date +%Y-%m-%d).eml")"
e2e_expect_eq "the ACL of a message" "$statement_acl" "$(acl "out/SHARED-WITH-ONE-$(date +%Y-%m-%d).eml")"

# 2. MAIL.LOG: no more readable than STATESET.
e2e_run --mail OPEN.STA --from billing@example.com --sendmail 'cat >/dev/null'
e2e_expect_eq "mail status" 0 "$status"
e2e_expect_eq "MAIL.LOG" 600 "$(mode MAIL.LOG)"

# 3. PDF documents: each as private as its statement, the run's one document as the most
# private of them; a printer file the user named keeps its own mode.
mkdir pdf
e2e_run --print PRIV.STA OPEN.STA ACL.STA --printer 'pdf/{customer}.pdf'
e2e_expect_eq "print status" 0 "$status"
e2e_expect_eq "a private statement's PDF" 600 "$(mode pdf/PRIVATE.pdf)"
e2e_expect_eq "an open statement's PDF" 644 "$(mode pdf/OPEN.pdf)"
e2e_expect_eq "the ACL of a PDF" "$statement_acl" "$(acl pdf/SHARED-WITH-ONE.pdf)"
e2e_run --print PRIV.STA OPEN.STA --printer pdf/ALL.pdf --one-pdf
e2e_expect_eq "one PDF status" 0 "$status"
e2e_expect_eq "the run's one PDF" 600 "$(mode pdf/ALL-0001.pdf)"
: >PRINTER.PRN
chmod 664 PRINTER.PRN
e2e_run --print PRIV.STA
e2e_expect_eq "printer file status" 0 "$status"
e2e_expect_eq "the printer file the user named" 664 "$(mode PRINTER.PRN)"
[ -s PRINTER.PRN ] || e2e_fail "nothing was printed to PRINTER.PRN"

# 4. The close: the archive folders with the working folder's mode under the umask, each
# archive file as private as its statement.
e2e_run --close-month PRIV.STA OPEN.STA ACL.STA --as-of 03/31/89
e2e_expect_eq "close status" 0 "$status"
e2e_expect_eq "archive" 750 "$(mode archive)"
e2e_expect_eq "archive/1989-03" 750 "$(mode archive/1989-03)"
e2e_expect_eq "a private statement's archive file" 600 "$(mode archive/1989-03/PRIV.STA)"
e2e_expect_eq "an open statement's archive file" 644 "$(mode archive/1989-03/OPEN.STA)"
e2e_expect_eq "the ACL of an archive file" "$statement_acl" "$(acl archive/1989-03/ACL.STA)"
e2e_expect_eq "the statement closed" 600 "$(mode PRIV.STA)"

# 5. The logs made anew where STATESET has an ACL and is read-only: each with that ACL, but read
# and write for its owner, so that the next run appends to it.
rm MAIL.LOG
chmod 400 STATESET
setfacl -m u:65534:r STATESET
printf 'File,Date,Invoice,Description,Charge,Credit\nOPEN.STA,04/01/89,7,NAILS,5,\n' >LINES.CSV
e2e_run --import LINES.CSV
e2e_expect_eq "import status" 0 "$status"
e2e_run --mail OPEN.STA --from billing@example.com --sendmail 'cat >/dev/null'
e2e_expect_eq "second mail status" 0 "$status"
log_acl="user::rw-
user:65534:r--
group::---
mask::r--
other::---"
e2e_expect_eq "the ACL of IMPORT.LOG" "$log_acl" "$(acl IMPORT.LOG)"
e2e_expect_eq "the ACL of MAIL.LOG" "$log_acl" "$(acl MAIL.LOG)"
E2E_PASSED=5 e2e_pass

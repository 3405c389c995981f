#!/usr/bin/env bash
# A whole statement typed in one burst (tmux send-keys of one long string, and a pasted buffer)
# ends in the same state as the same keys typed one at a time, each field after its prompt: the
# same screen, colours included, the same statement file and the same printed bytes. The keys
# enter four lines with an own comment and save; then the same print of two copies follows.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup

# Each step: the prompt to wait for when typing by hand, then the keys.
steps=(
    "Press any key" " "
    "Customer  :" "N"
    "Customer's  Name:" $'HARBOUR HARDWARE\r'
    "Customer Address:" $'12 HARBOUR ROAD\r'
    "City, State, Zip:" $'PORTSMOUTH, NH 03801\r'
    "Enter Balance Forward \$" $'120.50\r'
)
line=1
for entry in "03-01-89|4001|NAILS, 5 LB|12.75|0" "03-04-89||PAYMENT|0|50" \
    "03-09-89|4017|HINGES (BRASS)|8.4|1.2" "03-15-89|4020|PAINT, WHITE|19.99|0"; do
    IFS='|' read -r date invoice description charge credit <<<"$entry"
    more=Y
    [ "$line" = 4 ] && more=N
    steps+=(
        "Enter Date of Transaction (MM/DD/YY):" "$date"$'\r'
        "Enter Invoice No. or [ENTER] only if none:" "$invoice"$'\r'
        "Transaction Description" "$description"$'\r'
        "Enter Charges / Debits \$" "$charge"$'\r'
        "Enter Credits/Payments \$" "$credit"$'\r'
        "Add Another Transaction (Y/N)" "$more"
    )
    line=$((line + 1))
done
steps+=(
    "Enter your own comment (Y/N)" "Y"
    "Enter Comment:" $'Thank you for your business\r'
    "M Menu" "M"
    "Customer  :" "S"
    "Enter Filename" $'harbour.sta\r'
)
# Then, in every run, typed after the statement has been saved: a key waiting while the rows
# print stops the print run, so keys typed ahead of a print cannot be part of the burst.
print_steps=(
    "Customer  :" "P"
    "Enter Number of Copies to Print:" $'2\r'
    "(Y/N)" "N"
    "Customer  :" "E"
)

all_keys() {
    local i
    for ((i = 1; i < ${#steps[@]}; i += 2)); do printf '%s' "${steps[i]}"; done
}

# type_steps PROMPT KEYS ...: each prompt awaited, then its keys one at a time.
type_steps() {
    while [ $# -gt 0 ]; do
        e2e_wait_for "$1"
        local keys="$2" k
        for ((k = 0; k < ${#keys}; k++)); do
            e2e_type "${keys:k:1}"
        done
        shift 2
    done
}

# run HOW: one run of the program in a fresh working folder; leaves the end state in $E2E_DIR/HOW.
run() {
    local how="$1" i
    rm -f "$E2E_WORK"/*.STA "$E2E_WORK/PRINTER.PRN"
    e2e_start
    e2e_wait_for "Press any key"
    case "$how" in
        typed)
            type_steps "${steps[@]}"
            ;;
        sent)
            e2e_type "$(all_keys)"
            ;;
        pasted)
            all_keys >"$E2E_DIR/paste.txt"
            e2e_tmux load-buffer -b statement "$E2E_DIR/paste.txt"
            e2e_tmux paste-buffer -d -b statement -t "$E2E_SESSION"
            ;;
    esac
    e2e_wait_file "$E2E_WORK/HARBOUR.STA"
    e2e_wait_settled "Customer  :  HARBOUR HARDWARE"
    type_steps "${print_steps[@]}"
    # The review screen again once the printer file is there.
    e2e_wait_file "$E2E_WORK/PRINTER.PRN"
    e2e_wait_settled "M Menu"
    mkdir -p "$E2E_DIR/$how"
    e2e_screen -e >"$E2E_DIR/$how/screen"
    cp "$E2E_WORK/HARBOUR.STA" "$E2E_WORK/PRINTER.PRN" "$E2E_DIR/$how/"
    e2e_type M
    e2e_wait_for "Customer  :"
    e2e_keys F2
    e2e_wait_for "Enter [S] SYSTEM or [M] MENU:"
    e2e_type S
    e2e_keys Enter
    e2e_expect_eq "exit status after the $how run" 0 "$(e2e_wait_exit)"
}

run typed
grep -q "PAINT, WHITE" "$E2E_DIR/typed/HARBOUR.STA" || e2e_fail "the typed statement was not saved whole"
[ "$(grep -c "COPY" "$E2E_DIR/typed/PRINTER.PRN")" = 2 ] || e2e_fail "the typed run did not print two copies"
count=0
for how in sent pasted; do
    run "$how"
    for file in screen HARBOUR.STA PRINTER.PRN; do
        if ! cmp -s "$E2E_DIR/typed/$file" "$E2E_DIR/$how/$file"; then
            diff <(cat -A "$E2E_DIR/typed/$file") <(cat -A "$E2E_DIR/$how/$file") | head -20 >&2
            e2e_fail "$file after the $how burst differs from the typed run"
        fi
    done
    count=$((count + 1))
done
E2E_PASSED=$count e2e_pass

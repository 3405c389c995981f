#!/usr/bin/env bash
# Every navigation key of the main menu on the real binary: Up and Down move within a column
# and wrap around, Left and Right switch columns from either side, "8" moves from row 3 to
# row 5 and does nothing on rows 4 and 5, other digits do nothing. The highlight is read from
# the screen's colours (select pair 14 on 1, the other items 14 on 0) and the cursor.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
e2e_default_setup
e2e_open_menu

steps=0
# step KEY... ROW COLUMN: sends the keys, then waits until the highlight is on that item.
# A key that must do nothing is followed by one that moves, so the wait also proves it.
step() {
    local args=("$@") n=$#
    local row="${args[n - 2]}" column="${args[n - 1]}"
    e2e_keys "${args[@]:0:n-2}"
    e2e_poll "the highlight on row $row, column $column after ${args[*]:0:n-2}" \
        e2e_highlight_on "$row" "$column"
    steps=$((steps + 1))
}

e2e_poll "the highlight on New Statement" e2e_highlight_on 3 4

# Up and Down in the left column, round both ends.
step Up 5 4
step Up 4 4
step Up 3 4
step Down 4 4
step Down 5 4
step Down 3 4
# Left and Right both switch columns, from either side, on every row.
step Right 3 40
step Right 3 4
step Left 3 40
step Left 3 4
step Down Left 4 40
step Left 4 4
step Right 4 40
step Right 4 4
step Down Right 5 40
step Right 5 4
step Left 5 40
step Left 5 4
# Up and Down in the right column, round both ends.
step Right Down 3 40
step Up 5 40
step Up 4 40
step Up 3 40
step Down 4 40
step Down 5 40
# "8" on rows 5 and 4 does nothing, in either column.
step 8 Up 4 40
step 8 Left 4 4
step Down 8 Right 5 40
step 8 Left 5 4
# "8" on row 3 goes to row 5 of the same column.
step Down 3 4
step 8 5 4
step Right Down 3 40
step 8 5 40
# Other digits do nothing.
step Down 2 Left 3 4
step 0 1 3 4 5 6 7 9 Down 4 4

e2e_quit
E2E_PASSED=$steps e2e_pass

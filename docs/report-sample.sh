#!/usr/bin/env bash
# Makes the picture of the receivables report's first page that the README shows
# (docs/report-first-page.png) from a sample folder of fourteen customers:
#     bash docs/report-sample.sh build-release/quentaro
# Needs pdftoppm (poppler-utils).
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
docs="$(cd "$(dirname "$0")" && pwd)"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cd "$folder"

"$program" --init >/dev/null
{
    printf '"3","HARBOUR HARDWARE & FEED","210 Water Street","Port Elgin, ON N0H 2C0",'
    printf '"(519) 555-0142","","Y","",""\r\n'
    tail -n +2 STATESET
} >STATESET.new
mv STATESET.new STATESET

# statement FILE CUSTOMER FORWARD [DATE INVOICE DESCRIPTION CHARGE CREDIT]...
statement() {
    local file="$1" customer="$2" forward="$3"
    shift 3
    local count=$(($# / 5))
    {
        printf '"%s","","",%s,"L",%d\r\n' "$customer" "$forward" "$count"
        while [ $# -gt 0 ]; do
            printf '"%s","%s","%s",%s,%s\r\n' "$1" "$2" "$3" "$4" "$5"
            shift 5
        done
        printf '0,"",%d\r\n' "$count"
    } >"$file"
}

statement LAKESHOR.STA "LAKESHORE MARINE SUPPLY" 1250.00 \
    11/02/88 L-311 "Rope, cleats" 880.40 0 01/15/89 L-355 "Anchor chain" 1410.00 0 \
    03/02/89 "" "Payment" 0 900.00 03/20/89 L-402 "Bilge pumps" 615.25 0
statement WILLOW.STA "WILLOW CREEK DAIRY" 0 \
    01/05/89 W-88 "Fencing wire" 2240.00 0 02/11/89 W-91 "Feed, 40 bags" 1180.00 0 \
    03/09/89 W-97 "Feed, 20 bags" 590.00 0
statement STMARYS.STA "ST. MARY'S PARISH HALL" 0 \
    12/01/88 S-12 "Paint, 30 gal" 1695.00 0 12/20/88 S-14 "Brushes" 212.50 0
statement NORTHSID.STA "NORTHSIDE GARAGE" 420.00 \
    02/01/89 N-40 "Hoists, repair" 1320.00 0 03/15/89 "" "Payment" 0 420.00
statement OKONKWO.STA "J. P. OKONKWO, ARCHITECT" 0 \
    03/12/89 O-7 "Drafting lamps" 389.90 0 03/28/89 O-8 "Hinges" 1104.00 0
statement PINERIDG.STA "PINE RIDGE VETERINARY CLINIC" 0 \
    12/28/88 P-31 "Kennel doors" 2075.00 0 02/02/89 "" "Payment" 0 500.00
statement CORNER.STA "THE CORNER BAKERY" 0 \
    02/20/89 C-5 "Shelving" 745.80 0
statement GREENLEA.STA "GREENLEAF LANDSCAPING" 310.00 \
    01/22/89 G-60 "Mulch, 2 loads" 960.00 0 03/01/89 G-64 "Edging" 288.00 0
statement BLUEHERO.STA "BLUE HERON BOOKSHOP" 0 \
    03/25/89 B-2 "Light fixtures" 540.00 0
statement MILLBROO.STA "MILLBROOK TOWNSHIP" 0 \
    10/14/88 M-9 "Culvert pipe" 3120.00 0 01/10/89 "" "Payment" 0 1200.00
statement FORTESCU.STA "DR. ELAINE FORTESCUE, DDS" 0 \
    03/03/89 F-1 "Locks, 6" 233.70 0
statement HARBOURF.STA "HARBOUR FREIGHT LINES" 0 \
    02/27/89 H-44 "Dock bumpers" 1860.00 0 03/18/89 H-47 "Tarps" 420.00 0
statement KESTREL.STA "KESTREL FARMS" 150.00 \
    03/10/89 "" "Payment" 0 400.00
statement TWINPINE.STA "TWIN PINES MOTEL" 0 \
    01/30/89 T-3 "Water heater" 1275.00 0 03/05/89 "" "Payment" 0 1275.00

"$program" --summary --as-of 03/31/89 --pdf REPORT.pdf
pdftoppm -png -scale-to 600 -f 1 -l 1 -singlefile REPORT.pdf "$docs/report-first-page"

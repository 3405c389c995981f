// The fields of an imported row as spreadsheets write them: a date in one of the forms a
// spreadsheet saves, an amount with a dollar sign, thousands commas or the binary noise of its
// arithmetic; and a CSV whose lines end with CR alone. Each reader gives the value as the
// statement stores it, or the reason the row is refused, in the import's own words.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quentaro {

// The longest texts the entry screens take (the line editor's column limits), in PC characters.
inline constexpr std::size_t kLongestLineDate = 8;
inline constexpr std::size_t kLongestLineInvoice = 7;
inline constexpr std::size_t kLongestLineDescription = 19;

// The reasons of a refused date, after `the date "2026-02-29" `.
inline constexpr const char* kDateNoDay = "names no day of the calendar";
inline constexpr const char* kDateYearOutside =
    "has a year outside 1980 to 2079, the years of a statement's MM/DD/YY dates";
inline constexpr const char* kDateTimeOfDay =
    "has a time of day, which a statement line does not keep";

// A date field of an import row:
// - Date: the field is in one of the forms M/D/YY, M/D/YYYY, YYYY-M-D and YYYY/M/D (month and
//   day of one or two digits, so MM/DD/YY, MM/DD/YYYY, YYYY-MM-DD and YYYY/MM/DD among them),
//   optionally followed by one blank and a time of midnight (H:MM or H:MM:SS, every digit 0;
//   "00:00", "0:00:00"); `text` is the day as the statement keeps it, MM/DD/YY.
// - Refused: the field is in one of these forms but names no real day ("13/45/26",
//   "2026-02-29"), has a four-digit year outside 1980-2079 ("1/5/2080"), or a time other than
//   midnight ("2026-12-05 10:30"); `refusal` says which (kDateNoDay, kDateYearOutside,
//   kDateTimeOfDay) and `text` is empty.
// - Kept: any other text, the field itself in `text`, as the entry keeps what is typed at its
//   date prompt ("Payment", "Jan 5", a blank, "12-05-26", and "1/2/3", whose one-digit year is
//   none of the forms). The import checks it as it checks every text (at most
//   kLongestLineDate PC characters, no control code); the aging counts it as a date that does
//   not read.
// The field is taken exactly: a blank around a date makes it a kept text.
struct ImportedDate {
    enum class Kind { Date, Kept, Refused };
    Kind kind = Kind::Kept;
    std::string text;
    const char* refusal = nullptr;
};
ImportedDate readImportedDate(std::string_view field);

// The reasons of a refused amount, after `the charge "1,25,000" `: those of the entry's typed
// rule, which the import has always given.
inline constexpr const char* kAmountNotPlain =
    "is not a plain amount of 0 or more (such as 1250.00)";
inline constexpr const char* kAmountOutOfRange = "is out of range";

// An amount field of an import row, blanks, tabs and line feeds around it left out:
// - whatever the entry's typed rule takes (parseTypedAmount) of 0 or more, as it takes it:
//   nothing (0), "1250", "0.125", ".5", "1e3", "&H10", "+5";
// - besides, a plain decimal as spreadsheets write it: a "$" before it ("$5.00"), its whole
//   part in groups of three digits with commas ("1,250.00", "$1,250"), each then read by the
//   typed rule without them;
// - and a plain decimal within a millionth of a cent (0.00000001) of a whole number of cents
//   is that number of cents: the binary noise of a spreadsheet's arithmetic goes
//   ("61.380000000000000001" is 61.38, "0.30000000000000004" is 0.30, "2.999999999" 3), where
//   the typed rule reads the noise as written or, beyond its 18 digits, not at all.
// Refused (no value): a negative amount ("-5", "$-5", "-$5"), commas that are no groups of
// three ("1,25,000", "12,50"), any other text ("12abc", "5E"): kAmountNotPlain; a number
// beyond the typed rule's range ("1E400", a decimal of more than 18 digits that is no whole
// cent but for noise): kAmountOutOfRange.
struct ImportedAmount {
    std::optional<double> value;
    const char* refusal = nullptr;
};
ImportedAmount readImportedAmount(std::string_view field);

// The CSV reader takes CR LF and LF for line ends; in a file whose lines end with CR alone
// it finds one long row. `APRIL.CSV: ` before it.
inline constexpr const char* kLinesEndWithCrAlone =
    "its lines end with CR alone; save it with CR LF or LF line ends";

// Whether the first line end of CSV bytes, outside a field in double quotes, is a CR that no LF
// follows. False for bytes without any line end.
bool linesEndWithCrAlone(std::string_view bytes);

}  // namespace quentaro

#include "app/csv.h"

#include "console/cp437.h"
#include "model/numbers.h"

namespace quentaro {

void CsvWriter::separate() {
    if (fieldInRecord_) {
        out_ << ',';
    }
    fieldInRecord_ = true;
}

void CsvWriter::pcText(std::string_view cp437) {
    text(cp437ToUtf8(cp437));
}

void CsvWriter::text(std::string_view utf8) {
    separate();
    std::string field = "\"";
    for (char c : utf8) {
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    field += '"';
    out_ << field;
}

void CsvWriter::amount(double value) {
    separate();
    out_ << plainAmount(value);
}

void CsvWriter::number(int value) {
    separate();
    out_ << value;
}

void CsvWriter::empty() {
    separate();
}

void CsvWriter::endRecord() {
    out_ << "\r\n";
    fieldInRecord_ = false;
}

}  // namespace quentaro

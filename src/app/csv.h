// Comma-separated values as spreadsheets and accounting programs read them (RFC 4180): fields
// separated by commas, each record ended by CR LF, texts in double quotes with a quote inside
// doubled, numbers bare.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace quentaro {

class CsvWriter {
  public:
    explicit CsvWriter(std::ostream& out) : out_(out) {}

    // A text of the statement in its PC bytes, written as UTF-8.
    void pcText(std::string_view cp437);
    // A text that is UTF-8 already.
    void text(std::string_view utf8);
    // An amount as a plain decimal with two places ("-1234.50").
    void amount(double value);
    void number(int value);
    // An empty field.
    void empty();
    void endRecord();

  private:
    void separate();

    std::ostream& out_;
    bool fieldInRecord_ = false;
};

}  // namespace quentaro

// A line of a table made as an expectation or a sample: texts placed at columns from 1, or
// ending at them, written out independently of the program's own table writer.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace quentaro::testing {

class ColumnLine {
  public:
    // The text from the column on, with a blank after what stands before it.
    ColumnLine& at(int column, const std::string& text) {
        const auto start = static_cast<std::size_t>(column - 1);
        if (text_.size() < start) {
            text_.resize(start, ' ');
        } else if (!text_.empty()) {
            text_ += ' ';
        }
        text_ += text;
        return *this;
    }
    // The text so that it ends at the column.
    ColumnLine& endingAt(int column, const std::string& text) {
        return at(column + 1 - static_cast<int>(text.size()), text);
    }
    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

  private:
    std::string text_;
};

}  // namespace quentaro::testing

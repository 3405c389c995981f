// Reading PDF documents back as a reader of them would: pdfinfo for the properties, pdftotext
// for the lines as laid out and for where each word stands on the sheet.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "printers/pdf_document.h"

namespace quentaro::testing {

inline std::string quoted(const std::filesystem::path& p) {
    std::string q = "'";
    for (char c : p.string()) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Standard output of a shell command; the test fails when the command does.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start " << command;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
}

struct PdfInfo {
    int pages = 0;
    std::string size;
    std::string title;
    std::string author;
};

inline PdfInfo pdfInfo(const std::filesystem::path& file) {
    PdfInfo info;
    std::istringstream in(run("pdfinfo " + quoted(file)));
    std::string line;
    const auto value = [&line](std::size_t from) {
        const std::size_t start = line.find_first_not_of(' ', from);
        return start == std::string::npos ? std::string() : line.substr(start);
    };
    while (std::getline(in, line)) {
        if (line.rfind("Pages:", 0) == 0) {
            info.pages = std::stoi(value(6));
        } else if (line.rfind("Page size:", 0) == 0) {
            info.size = value(10);
        } else if (line.rfind("Title:", 0) == 0) {
            info.title = value(6);
        } else if (line.rfind("Author:", 0) == 0) {
            info.author = value(7);
        }
    }
    return info;
}

// Where the printer's page lies on the sheet: 8 by 11 inches at 95 %, centred.
struct PageFrame {
    double sheetWidth;
    double sheetHeight;
    double left;   // points from the left edge to column 1
    double top;    // points from the top edge to the top of line 0
    double pitch;  // points per column at 10 per inch
    double line;   // points per line
};

inline PageFrame frameOf(Paper paper) {
    PageFrame f{};
    f.sheetWidth = paper == Paper::A4 ? 595.276 : 612;
    f.sheetHeight = paper == Paper::A4 ? 841.89 : 792;
    f.pitch = 7.2 * kPageScale;
    f.line = 12 * kPageScale;
    f.left = (f.sheetWidth - 80 * f.pitch) / 2;
    f.top = (f.sheetHeight - 66 * f.line) / 2;
    return f;
}

// The printed lines of a page as pdftotext lays them out at 10 characters per inch, counted
// from column 1; empty lines left out.
inline std::vector<std::string> layoutLines(const std::filesystem::path& file, int page,
                                            Paper paper = Paper::Letter) {
    const PageFrame f = frameOf(paper);
    char crop[200];
    std::snprintf(crop, sizeof crop, "-fixed %.4f -x %d -y 0 -W %d -H %d", f.pitch,
                  static_cast<int>(std::lround(f.left)), static_cast<int>(f.sheetWidth),
                  static_cast<int>(f.sheetHeight));
    const std::string text =
        run("pdftotext -layout " + std::string(crop) + " -f " + std::to_string(page) + " -l " +
            std::to_string(page) + " " + quoted(file) + " -");
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto end = line.find_last_not_of(" \f");
        if (end != std::string::npos) {
            lines.push_back(line.substr(0, end + 1));
        }
    }
    return lines;
}

// A word where pdftotext finds it: page, printer line (0 at the top), column (1 at the left
// of the printer's line, at 10 per inch) and width in columns, and its box on the sheet in
// points from the top left corner.
struct Word {
    int page;
    int line;
    double column;
    double width;
    std::string text;
    double xMin, yMin, xMax, yMax;
};

inline std::vector<Word> words(const std::filesystem::path& file, Paper paper = Paper::Letter) {
    const PageFrame f = frameOf(paper);
    const std::string html = run("pdftotext -bbox " + quoted(file) + " -");
    std::vector<Word> result;
    const std::regex page("<page ");
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
        "([^<]*)</word>");
    int pageNumber = 0;
    std::istringstream in(html);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, page)) {
            ++pageNumber;
        } else if (std::regex_search(line, m, word)) {
            const double xMin = std::stod(m[1]);
            const double yMin = std::stod(m[2]);
            const double xMax = std::stod(m[3]);
            const double yMax = std::stod(m[4]);
            // The middle of the box lies inside its line whatever the size of the letters.
            const int printerLine = static_cast<int>(((yMin + yMax) / 2 - f.top) / f.line);
            result.push_back({pageNumber, printerLine, (xMin - f.left) / f.pitch + 1,
                              (xMax - xMin) / f.pitch, m[5], xMin, yMin, xMax, yMax});
        }
    }
    return result;
}

inline std::vector<Word> find(const std::vector<Word>& all, const std::string& text) {
    std::vector<Word> found;
    for (const Word& w : all) {
        if (w.text == text) {
            found.push_back(w);
        }
    }
    return found;
}

// Page 1 as a picture beside the test program, for a reviewer's eyes; never compared.
inline void keepReviewPicture(const std::filesystem::path& file, const std::string& name) {
    // Beside the test program itself (in the build folder), wherever the test is run from.
    const std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "pdf_review";
    std::filesystem::create_directories(folder);
    run("pdftoppm -png -r 80 -singlefile -f 1 -l 1 " + quoted(file) + " " + quoted(folder / name));
}

inline std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

}  // namespace quentaro::testing

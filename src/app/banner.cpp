#include "app/banner.h"

#include <array>
#include <string>

namespace quentaro {

namespace {

// Six columns a letter, two between letters: 62 columns from column 10 to 71.
constexpr std::array<const char*, 5> kBannerRows{{
    " ####   ##  ##  ######  ##  ##  ######   ####   #####    #### ",
    "##  ##  ##  ##  ##      ### ##    ##    ##  ##  ##  ##  ##  ##",
    "##  ##  ##  ##  #####   ######    ##    ######  #####   ##  ##",
    "## ##   ##  ##  ##      ## ###    ##    ##  ##  ## ##   ##  ##",
    " ## ##   ####   ######  ##  ##    ##    ##  ##  ##  ##   #### ",
}};

constexpr char kFullBlock = '\xDB';

}  // namespace

void drawBanner(Console& console) {
    int row = kBannerTopRow;
    for (const char* picture : kBannerRows) {
        std::string text(picture);
        for (char& c : text) {
            c = c == '#' ? kFullBlock : ' ';
        }
        console.writeAt(row++, kBannerColumn, text);
    }
}

}  // namespace quentaro

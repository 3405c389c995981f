// The money texts of the batch commands' tables: written from the cents at once for the
// amounts statements hold, and always as the money picture writes them.
#include "batch/text_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "model/numbers.h"

namespace quentaro {
namespace {

// The picture's text without its padding, as moneyText gives it without its shortcut.
std::string byThePicture(double value) {
    std::string text = MoneyFormat(value, kMoney9);
    text.erase(0, text.find_first_not_of(' '));
    if (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

TEST(MoneyText, AsThePictureWritesIt) {
    for (double value : {0.0, -0.0, 5.0, -5.0, 0.125, 1.005, 61.38, 0.30000000000000004,
                         -0.0000000001, 999999.994, 999999.995, 1e6, -1234567.891, 1e300}) {
        EXPECT_EQ(moneyText(value), byThePicture(value)) << value;
    }
    EXPECT_EQ(moneyText(1250), "$1,250.00");
    EXPECT_EQ(moneyText(-0.5), "$-0.50");
    std::mt19937_64 random(34);
    std::uniform_int_distribution<long long> cents(-200000000, 200000000);
    std::uniform_real_distribution<double> noise(-1e-7, 1e-7);
    for (int i = 0; i < 200000; ++i) {
        double value = double(cents(random)) / 100;
        if (i % 3 == 1) {
            value += noise(random);
        } else if (i % 3 == 2) {
            value = value / 7;
        }
        ASSERT_EQ(moneyText(value), byThePicture(value)) << value;
    }
}

}  // namespace
}  // namespace quentaro

#include "console/yes_no.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_fixture.h"

namespace quentaro {
namespace {

TEST_F(ConsoleTest, AYesNoQuestionTakesYOrNInEitherCaseAndBeepsAtOtherKeys) {
    struct Case {
        std::vector<std::string> keys;
        EscapeKey escape;
        Answer answer;
        std::string typed;
        int beeps;
    };
    const Case cases[] = {
        {{"Y"}, EscapeKey::Answers, Answer::Yes, "Y", 0},
        {{"y"}, EscapeKey::Answers, Answer::Yes, "y", 0},
        {{"N"}, EscapeKey::Answers, Answer::No, "N", 0},
        {{"n"}, EscapeKey::Answers, Answer::No, "n", 0},
        {{keys::kEscape}, EscapeKey::Answers, Answer::Escape, "", 0},
        {{keys::kEscape, "n"}, EscapeKey::Beeps, Answer::No, "n", 1},
        {{"x", " ", "\r", keys::kUp, "y"}, EscapeKey::Beeps, Answer::Yes, "y", 4},
        {{keys::kF2, "1", "N"}, EscapeKey::Answers, Answer::No, "N", 2},
    };
    for (const Case& c : cases) {
        FakeTerminal keyboard(&clock);
        Console asked(keyboard, clock);
        for (const std::string& key : c.keys) {
            keyboard.press(key);
        }
        std::string typed;
        EXPECT_EQ(askYesNo(asked, c.escape, {}, &typed), c.answer) << c.keys.back();
        EXPECT_EQ(typed, c.typed) << c.keys.back();
        EXPECT_EQ(keyboard.beeps(), c.beeps) << c.keys.back();
        EXPECT_EQ(keyboard.keysLeft(), 0) << c.keys.back();
    }
}

TEST_F(ConsoleTest, AYesNoQuestionIsDrawnFirstAndAgainAfterEachBeep) {
    terminal.type("abN");
    int drawn = 0;
    std::vector<int> beepsAtDraw;
    const Answer answer = askYesNo(console, EscapeKey::Answers, [&] {
        ++drawn;
        beepsAtDraw.push_back(terminal.beeps());
    });
    EXPECT_EQ(answer, Answer::No);
    EXPECT_EQ(drawn, 3);
    EXPECT_EQ(beepsAtDraw, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace quentaro

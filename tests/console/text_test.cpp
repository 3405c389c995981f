#include "console/text.h"

#include <gtest/gtest.h>

namespace quentaro {
namespace {

TEST(LetterCase, OnlyTheLettersAToZChange) {
    EXPECT_EQ(upperCase("abc.z\x82"), "ABC.Z\x82");
    EXPECT_EQ(upperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
    EXPECT_EQ(upperCaseLetter('q'), 'Q');
    EXPECT_EQ(upperCaseLetter('{'), '{');
    EXPECT_EQ(upperCaseLetter('`'), '`');
}

TEST(LetterCase, ComparisonsIgnoreTheCaseOfLettersOnly) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"Stateset", "STATESET", true},
        {"stateset", "STATESET", true},
        {"STATESE", "STATESET", false},
        {"STATESET ", "STATESET", false},
        {"caf\x82", "CAF\x82", true},
        {"caf\x82", "CAF\x90", false},  // e acute and E acute are two characters here
        {"@", "`", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_TRUE(endsWithIgnoringCase("out/March.PDF", ".pdf"));
    EXPECT_TRUE(endsWithIgnoringCase(".pdf", ".PDF"));
    EXPECT_FALSE(endsWithIgnoringCase("pdf", ".pdf"));
    EXPECT_FALSE(endsWithIgnoringCase("out/March.pdfx", ".pdf"));
}

}  // namespace
}  // namespace quentaro

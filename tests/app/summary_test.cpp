#include "app/summary_fixture.h"

namespace quentaro::testing {
namespace {

TEST_F(SummaryFolder, Scratch) {
    EXPECT_EQ(summary({}), 2);
    std::printf("%s---\n%s---\n", out.str().c_str(), errors.str().c_str());
    SummaryOptions csv;
    csv.csv = true;
    summary(csv);
    std::printf("%s---\n", out.str().c_str());
    exportLines({"ACME.STA", "delta.sta", "COLE.STA"});
    std::printf("%s---\n%s", out.str().c_str(), errors.str().c_str());
}

}  // namespace
}  // namespace quentaro::testing

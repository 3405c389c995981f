// Placeholder: the balance rules are being written.
#include "app/balance.h"

namespace quentaro {

void evaluateLineBalance(Statement&, int) {}
void computeRunningBalances(Statement&) {}
double finalBalance(const Statement&) { return 0; }
void chooseComment(Statement&, double) {}

}  // namespace quentaro

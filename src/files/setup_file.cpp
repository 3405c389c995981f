// Placeholder: the setup file is being written.
#include "files/setup_file.h"

namespace quentaro {

void loadSetupFile(App&) {}
void saveSetupFile(App&) {}
std::string defaultSetupFileBytes() { return ""; }

}  // namespace quentaro

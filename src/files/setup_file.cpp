// Placeholder: the setup file is being written.
#include "files/setup_file.h"

namespace quentaro {

void loadSetupFile(App&) {}
void saveSetupFile(App&) {}

}  // namespace quentaro

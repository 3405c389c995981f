#include "app/summary.h"

namespace quentaro {

int runSummary(const SummaryOptions& /*options*/, Clock& /*clock*/,
               const std::filesystem::path& /*workDir*/, std::ostream& /*out*/,
               std::ostream& errors) {
    errors << "quentaro: --summary is not built yet\n";
    return 2;
}

int runExport(const std::vector<std::string>& /*files*/, const std::filesystem::path& /*workDir*/,
              std::ostream& /*out*/, std::ostream& errors) {
    errors << "quentaro: --export is not built yet\n";
    return 2;
}

}  // namespace quentaro

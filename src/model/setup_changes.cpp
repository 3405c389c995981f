#include "model/setup_changes.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace quentaro {

namespace {

using SetupMember =
    std::variant<std::string SetupRecord::*, std::int16_t SetupRecord::*, float SetupRecord::*>;

// The member of each SetupField, in the order of the enum.
const std::array<SetupMember, static_cast<std::size_t>(SetupField::Count)> kMembers{
    &SetupRecord::colorScheme,
    &SetupRecord::companyName,
    &SetupRecord::companyStreet,
    &SetupRecord::companyCity,
    &SetupRecord::companyPhone,
    &SetupRecord::letterheadFlag,
    &SetupRecord::escBeforeExpandStart,
    &SetupRecord::escBeforeExpandStop,
    &SetupRecord::escBeforeCondenseStart,
    &SetupRecord::escBeforeCondenseStop,
    &SetupRecord::expandStartCode,
    &SetupRecord::expandStopCode,
    &SetupRecord::condenseStartCode,
    &SetupRecord::condenseStopCode,
    &SetupRecord::topInchFlag,
    &SetupRecord::disclaimer1,
    &SetupRecord::disclaimer2,
    &SetupRecord::disclaimer3,
    &SetupRecord::disclaimer4,
};

}  // namespace

void SetupChanges::applyTo(const SetupRecord& from, SetupRecord& to) const {
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (fields_.test(i)) {
            std::visit([&](auto member) { to.*member = from.*member; }, kMembers[i]);
        }
    }
}

}  // namespace quentaro

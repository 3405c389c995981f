// Which fields of the setup this program has changed since it last read or saved the setup
// file. A save puts only those into the file as it stands at that moment and takes every
// other field from it, so that two programs on one folder that change different settings
// keep both changes, and of two that change the same one the later save wins.
#pragma once

#include <bitset>
#include <cstddef>

#include "model/statement.h"

namespace quentaro {

// The fields the dialogs set (the reserved fields are the file's alone).
enum class SetupField {
    ColorScheme,
    CompanyName,
    CompanyStreet,
    CompanyCity,
    CompanyPhone,
    LetterheadFlag,
    EscBeforeExpandStart,
    EscBeforeExpandStop,
    EscBeforeCondenseStart,
    EscBeforeCondenseStop,
    ExpandStartCode,
    ExpandStopCode,
    CondenseStartCode,
    CondenseStopCode,
    TopInchFlag,
    Disclaimer1,
    Disclaimer2,
    Disclaimer3,
    Disclaimer4,
    Count,
};

class SetupChanges {
  public:
    // A dialog has set the field, also to the value it had: the operator's answer stands.
    void mark(SetupField field) { fields_.set(static_cast<std::size_t>(field)); }
    bool marked(SetupField field) const { return fields_.test(static_cast<std::size_t>(field)); }
    bool any() const { return fields_.any(); }
    void clear() { fields_.reset(); }
    // Copies the marked fields of `from` into `to`.
    void applyTo(const SetupRecord& from, SetupRecord& to) const;

  private:
    std::bitset<static_cast<std::size_t>(SetupField::Count)> fields_;
};

}  // namespace quentaro

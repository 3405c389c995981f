// The copies of one statement printed as one print command, without the copies prompt and the
// labels question: the print operation of the month-end commands, the one header of this
// folder that they see.
#pragma once

#include "model/app.h"

namespace quentaro {

// How a print run ended: every copy printed, stopped by a key, or refused before anything was
// sent.
enum class RunEnd { Finished, Stopped, Refused };

// The copies of copiesRequested exactly as "P" prints them, as a print command of their own,
// without the copies prompt and the labels question (month-end batch printing). Refused, with
// nothing sent, when the printer code flags are mixed.
RunEnd printCopiesCommand(App& app);

}  // namespace quentaro

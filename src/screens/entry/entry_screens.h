// Statement entry and editing screens.
#pragma once

#include "model/app.h"

namespace quentaro {

// A new statement, started as the request says, or the review's Add: more lines.
Screen newStatementEntry(App& app, const EntryRequest& request = StartEntry{});
// Hands the edit screen what it is to edit, and the entry the line to add from.
Next showReviewScreen(App& app);
Screen showEditScreen(App& app, EditRequest request = EditRequest::AskItemNumber);
Screen deleteLineScreen(App& app);
// Options 2 and 3 hand the main menu the new statement it starts at once.
Next clearDataScreen(App& app);

}  // namespace quentaro

// Statement entry and editing screens.
#pragma once

#include "model/app.h"

namespace quentaro {

Screen newStatementEntry(App& app);
Screen showReviewScreen(App& app);
Screen showEditScreen(App& app);
Screen deleteLineScreen(App& app);
Screen clearDataScreen(App& app);

}  // namespace quentaro

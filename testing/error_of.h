// The error number a call fails with, for tests that look only at the number.
#pragma once

#include <functional>

#include "console/run_error.h"

namespace quentaro {

// The error number a call throws, 0 when it returns.
inline int errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RunError& error) {
        return error.number;
    }
    return 0;
}

}  // namespace quentaro

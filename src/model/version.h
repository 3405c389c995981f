// The program's version: the project version of the build (CMakeLists.txt), nowhere else.
#pragma once

#ifndef QUENTARO_VERSION
#error "QUENTARO_VERSION comes from the build: the model floor defines it"
#endif

namespace quentaro {

inline constexpr const char* kVersionText = QUENTARO_VERSION;

}  // namespace quentaro

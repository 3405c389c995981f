# Read by cpack before it packages (CPACK_PROJECT_CONFIG_FILE): only an optimised build without
# the sanitizers is packaged. A Debug build is several times the size, unoptimised and not
# hardened.
set(build "${CPACK_QUENTARO_BUILD_TYPE} build")
if(CPACK_QUENTARO_SANITIZED)
  set(build "${build} with the sanitizers")
endif()
if(CPACK_QUENTARO_BUILD_TYPE STREQUAL "Debug" OR CPACK_QUENTARO_SANITIZED)
  message(FATAL_ERROR
          "this build folder holds a ${build}; package a Release build:\n"
          "  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENTARO_TESTS=OFF\n"
          "  cmake --build build-release && cd build-release && cpack -G DEB")
endif()

# cmake -DSOURCE_DIR=... -DSTAMP=... -P check_sources.cmake: the rules of the sources that no
# compiler checks; the build stops at the first run that breaks one. On success the stamp is
# written.
# - No #include in src/, testing/, tests/, bench/ or fuzz/ climbs with ".." or starts at "/":
#   each library sees only the folders linked into its include folder, but a path through ".."
#   (or a whole path) reaches any file, past the floors.
# - Only the devices floor (src/devices/) includes the headers of the libraries it alone links:
#   libharu (hpdf.h), libacl and libattr. They lie in the system's own folders, which every
#   library sees.
# - No source file of src/ is longer than 700 lines: a file that grows past it holds more than
#   one thing, and is split (the length of its functions clang-tidy checks, src/.clang-tidy).
# - In src/ and testing/ a descriptor or a folder stream is closed by its owner alone
#   (console/unique_fd.h, and the policy by which an owner closes through a seam that tests
#   replace: FileCallsClose, DeviceClose): no call of close() or closedir() anywhere else.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/testing/*.cpp
     ${SOURCE_DIR}/testing/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/fuzz/*.cpp
     ${SOURCE_DIR}/fuzz/*.h)
set(climbing "")
set(foreign "")
set(closing "")
set(long "")
set(kMostLines 700)
foreach(source ${sources})
  if(source MATCHES "^src/")
    file(READ ${SOURCE_DIR}/${source} text)
    string(REGEX MATCHALL "\n" line_ends "${text}")
    list(LENGTH line_ends line_count)
    if(line_count GREATER kMostLines)
      string(APPEND long "  ${source}: ${line_count} lines\n")
    endif()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "[<\"]([^>\"]*)[>\"]")
      set(name ${CMAKE_MATCH_1})
      if(name MATCHES "(^|/)\\.\\.(/|$)" OR name MATCHES "^/")
        string(APPEND climbing "  ${source}: ${line}\n")
      endif()
      if(source MATCHES "^(src|testing)/" AND NOT source MATCHES "^src/devices/"
         AND name MATCHES "^(hpdf[a-z_]*\\.h|acl/|sys/acl\\.h|attr/)")
        string(APPEND foreign "  ${source}: ${line}\n")
      endif()
    endif()
  endforeach()
  if(source MATCHES "^(src|testing)/" AND NOT source STREQUAL "src/console/unique_fd.h")
    # A call of the system's close(fd) or closedir(dir), or of the file calls' close.
    file(STRINGS ${SOURCE_DIR}/${source} lines
         REGEX "(^|[^A-Za-z0-9_.>:])(::)?(close|closedir)[ \t]*\\([a-z_]|fileCalls\\(\\)\\.close")
    foreach(line ${lines})
      # Comments, declarations of close() members, and the closing policies of the owners.
      if(NOT line MATCHES "^[ \t]*//" AND NOT line MATCHES "void close\\("
         AND NOT line MATCHES "int operator\\(\\)\\(int fd\\)")
        string(APPEND closing "  ${source}: ${line}\n")
      endif()
    endforeach()
  endif()
endforeach()
if(climbing)
  message(FATAL_ERROR "An #include names its header from the folder of its floor "
                      "(\"model/app.h\"), never with \"..\" or a whole path:\n${climbing}")
endif()
if(foreign)
  message(FATAL_ERROR "libharu, libacl and libattr belong to the devices floor (src/devices/): "
                      "no other floor includes their headers:\n${foreign}")
endif()
if(closing)
  message(FATAL_ERROR "A descriptor is closed by its owner (UniqueFd, FileFd, UniqueDir in "
                      "console/unique_fd.h), never by hand:\n${closing}")
endif()
if(long)
  message(FATAL_ERROR "A source file of src/ has at most ${kMostLines} lines; split these:\n${long}")
endif()
file(TOUCH ${STAMP})

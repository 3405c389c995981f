# cmake -DSOURCE_DIR=... -DSTAMP=... -P check_includes.cmake: fails when an #include in src/,
# testing/, tests/, bench/ or fuzz/ climbs with ".." or starts at "/". Such an include would
# reach past the floors: each library sees only the folders linked into its include folder,
# but a path through ".." (or a whole path) reaches any file. On success the stamp is written.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/testing/*.cpp
     ${SOURCE_DIR}/testing/*.h ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h ${SOURCE_DIR}/fuzz/*.cpp
     ${SOURCE_DIR}/fuzz/*.h)
set(found "")
foreach(source ${sources})
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "[<\"]([^>\"]*)[>\"]")
      set(name ${CMAKE_MATCH_1})
      if(name MATCHES "(^|/)\\.\\.(/|$)" OR name MATCHES "^/")
        string(APPEND found "${source}: ${line}\n")
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "An #include names its header from the folder of its floor "
                      "(\"model/app.h\"), never with \"..\" or a whole path:\n${found}")
endif()
file(TOUCH ${STAMP})

# Run by `cmake --install` and by cpack (install(CODE) in CMakeLists.txt sets the QUENTARO_*
# variables first): the files whose text depends on where the program is installed, or that a
# Debian package wants in a form of its own.
#
# - the manual pages, quentaro(1) of the program and quentaro(5) of its files, with the paths of
#   the prefix installed to, gzipped;
# - doc/quentaro/README.md.gz, the README without its links to files of the source tree;
# - doc/quentaro/changelog.gz, the project's NEWS in the form of a Debian changelog;
# - doc/quentaro/copyright, LICENSE in Debian's machine-readable copyright format.
#
# The documents are compressed as dh_compress(1) leaves them in a Debian package: those larger
# than 4 KiB and the changelog, never the copyright file. gzip -9n: the strongest compression,
# and no file name and no time in the header, so that the bytes are the same on every build.
#
# QUENTARO_SOURCE_DIR; QUENTARO_DATADIR, QUENTARO_DOCDIR, QUENTARO_MANDIR as
# GNUInstallDirs has them (relative to the prefix, or absolute); QUENTARO_MAINTAINER.

find_program(QUENTARO_GZIP gzip)
if(NOT QUENTARO_GZIP)
  message(FATAL_ERROR "gzip is needed to install the manual page and the changelog")
endif()

function(quentaro_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

quentaro_full_path(DATADIR "${QUENTARO_DATADIR}")
quentaro_full_path(DOCDIR "${QUENTARO_DOCDIR}")
quentaro_full_path(MANDIR "${QUENTARO_MANDIR}")
# The files are made in a fresh temporary folder, not in the build folder: an install run by
# root must leave nothing there that a later install or cpack run by its owner cannot replace.
set(temporary "$ENV{TMPDIR}")
if(NOT IS_DIRECTORY "${temporary}")
  set(temporary /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(staged "${temporary}/quentaro-install-${suffix}")
file(MAKE_DIRECTORY "${staged}")

function(quentaro_gzip file)
  execute_process(COMMAND "${QUENTARO_GZIP}" -9n -c -- "${file}" OUTPUT_FILE "${file}.gz"
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed: ${result}")
  endif()
endfunction()

# The manual pages name the default setup and the documents where they are installed.
foreach(section 1 5)
  configure_file("${QUENTARO_SOURCE_DIR}/man/quentaro.${section}.in" "${staged}/quentaro.${section}"
                 @ONLY)
  quentaro_gzip("${staged}/quentaro.${section}")
  file(INSTALL DESTINATION "${MANDIR}/man${section}" TYPE FILE
       FILES "${staged}/quentaro.${section}.gz")
endforeach()

# A document of doc/quentaro as dh_compress would leave it: gzipped when it is larger than 4 KiB
# (find's -size +4k) or is the changelog.
function(quentaro_install_doc file)
  file(SIZE "${file}" size)
  get_filename_component(name "${file}" NAME)
  if(size GREATER 4096 OR name MATCHES "^changelog$")
    quentaro_gzip("${file}")
    set(file "${file}.gz")
  endif()
  file(INSTALL DESTINATION "${DOCDIR}" TYPE FILE FILES "${file}")
endfunction()

# The README links to ARCHITECTURE.md, which describes the sources and is not installed: the
# installed copy names it without a link. Any other link to a file would lead nowhere there.
file(READ "${QUENTARO_SOURCE_DIR}/README.md" readme)
string(REPLACE "[ARCHITECTURE.md](ARCHITECTURE.md)" "`ARCHITECTURE.md` of the source tree"
       readme "${readme}")
# The picture of the report's first page stays in the source tree too: its line names it.
string(REGEX REPLACE "!\\[([^]]*)\\]\\(docs/report-first-page.png\\)"
       "(\\1: `docs/report-first-page.png` of the source tree)" readme "${readme}")
string(REGEX MATCHALL "\\]\\([^)#][^)]*\\)" links "${readme}")
set(file_links "")
foreach(link IN LISTS links)
  if(NOT link MATCHES "^\\]\\([a-z]+:")
    list(APPEND file_links "${link}")
  endif()
endforeach()
if(file_links)
  message(FATAL_ERROR "README.md links to files that are not installed beside it: ${file_links}")
endif()
file(WRITE "${staged}/README.md" "${readme}")
quentaro_install_doc("${staged}/README.md")

# The day of the week of a date (0 Sunday), for the changelog's RFC 2822 dates.
function(quentaro_weekday out year month day)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(${out} ${weekday} PARENT_SCOPE)
endfunction()

# NEWS: a heading "QUENTARO VERSION (YYYY-MM-DD)" for each release, newest first, then its
# entries as Debian writes them ("  * ...", continued with four blanks). Each release becomes a
# changelog entry with the maintainer's trailer.
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
file(READ "${QUENTARO_SOURCE_DIR}/NEWS" news)
string(REPLACE ";" "\\;" news "${news}")
string(REPLACE "\n" ";" news_lines "${news}")
set(changelog "")
set(body "")
set(trailer "")
foreach(line IN LISTS news_lines)
  if(line MATCHES "^QUENTARO ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    if(trailer)
      string(STRIP "${body}" body)
      string(APPEND changelog "\n  ${body}\n\n${trailer}\n\n")
    endif()
    set(version "${CMAKE_MATCH_1}")
    set(year "${CMAKE_MATCH_2}")
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    quentaro_weekday(weekday ${year} ${month} ${day})
    list(GET weekdays ${weekday} weekday_name)
    math(EXPR month_index "${month} - 1")
    list(GET months ${month_index} month_name)
    string(APPEND changelog "quentaro (${version}) unstable; urgency=medium\n")
    set(trailer " -- ${QUENTARO_MAINTAINER}  ${weekday_name}, ${CMAKE_MATCH_4} ${month_name} ${year} 00:00:00 +0000")
    set(body "")
  elseif(trailer)
    string(APPEND body "${line}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "NEWS must begin with a heading \"QUENTARO VERSION (YYYY-MM-DD)\": ${line}")
  endif()
endforeach()
if(NOT trailer)
  message(FATAL_ERROR "NEWS holds no release")
endif()
string(STRIP "${body}" body)
string(APPEND changelog "\n  ${body}\n\n${trailer}\n")
file(WRITE "${staged}/changelog" "${changelog}")
quentaro_install_doc("${staged}/changelog")

# LICENSE in the machine-readable copyright format: its copyright line and, as the licence,
# the text after it, each line indented by one blank and an empty line written as " .".
file(READ "${QUENTARO_SOURCE_DIR}/LICENSE" license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE "${staged}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: QUENTARO\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     " ${terms}\n")
file(INSTALL DESTINATION "${DOCDIR}" TYPE FILE FILES "${staged}/copyright")
file(REMOVE_RECURSE "${staged}")

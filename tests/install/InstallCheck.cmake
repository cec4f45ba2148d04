# Installs the build into a fresh prefix, checks the installed files, and
# starts the installed program in an empty folder: it must find its
# settings and its book in the installation, start without a word about
# missing files, and play a book move.  Each xboard registration must
# start the search it names.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(data ${prefix}/share/games/tarvolen)
set(plugins ${prefix}/share/games/plugins/xboard)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(f games/tarvolen share/games/tarvolen/Tarvolen.bk share/games/tarvolen/TConfig.txt
          share/games/tarvolen/TConfig.example.txt share/man/man6/tarvolen.6
          share/games/plugins/xboard/tarvolen.eng share/games/plugins/xboard/tarvolen-strong.eng)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The xboard registrations: one for each search.  xboard adds a registration
# to its engine list only when its command is not part of a line already
# listed, so neither command may be part of the other.
set(commands)
foreach(registration "tarvolen.eng|tarvolen --search classic" "tarvolen-strong.eng|tarvolen --search strong")
  string(REPLACE "|" ";" registration "${registration}")
  list(GET registration 0 file)
  list(GET registration 1 command)
  file(READ ${plugins}/${file} text)
  if(NOT text STREQUAL "plugin spec 0.0\n${command}\nchess\n")
    message(FATAL_ERROR "unexpected xboard registration ${file}: ${text}")
  endif()
  foreach(other ${commands})
    string(FIND "${other}" "${command}" in_other)
    string(FIND "${command}" "${other}" other_in)
    if(NOT in_other EQUAL -1 OR NOT other_in EQUAL -1)
      message(FATAL_ERROR "xboard would list only one of '${command}' and '${other}'")
    endif()
  endforeach()
  list(APPEND commands "${command}")
endforeach()

# The manual page names this prefix's data folder, and nothing is left to fill in.
# (A minus sign in a path is written \- there.)
file(READ ${prefix}/share/man/man6/tarvolen.6 manual)
string(REPLACE "-" "\\-" data_in_manual "${data}")
foreach(expected "${data_in_manual}/TConfig.txt" "${data_in_manual}/TConfig.example.txt" ".SH \"UCI OPTIONS\"" ".SH SEARCHES"
                 "\\-\\-search")
  string(FIND "${manual}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page does not say '${expected}'")
  endif()
endforeach()
string(FIND "${manual}" "@" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the manual page has a blank left unfilled: ${manual}")
endif()

# Runs the installed program in an empty folder with 'input'; 'out' gets its output.
set(empty ${WORK_DIR}/empty)
file(MAKE_DIRECTORY ${empty})
function(run_installed out input)
  file(WRITE ${WORK_DIR}/input.txt "${input}")
  execute_process(COMMAND ${prefix}/games/tarvolen ${ARGN} WORKING_DIRECTORY ${empty}
                  INPUT_FILE ${WORK_DIR}/input.txt OUTPUT_VARIABLE text RESULT_VARIABLE ran)
  if(NOT ran EQUAL 0)
    message(FATAL_ERROR "the installed program (${ARGN}) failed: ${ran}")
  endif()
  file(GLOB left ${empty}/*)
  if(left)
    message(FATAL_ERROR "the installed program wrote into the working folder: ${left}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_start text expected)
  string(LENGTH "${expected}" length)
  string(SUBSTRING "${text}" 0 ${length} start)
  if(NOT start STREQUAL expected)
    message(FATAL_ERROR "the installed program started with:\n${text}\ninstead of:\n${expected}")
  endif()
endfunction()

# The plain start: the installed settings (the defaults) and book, and a book move.
run_installed(out "e2e4\nquit\n")
expect_start("${out}" [=[
Tarvolen 2.0 chess engine by Rell Quon

Reading settings from configuration-file (TConfig.txt)
ht 8  
Preparing 8 Mb for hashtables... (1075000 entries)
Done
Openingbook found (Tarvolen.bk)

Type :
huh [enter] ,to get a short list of commands.

Starting new game
]=])
foreach(expected "Found position in openingbook. My choice: " "\nmove ")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed program did not print '${expected}':\n${out}")
  endif()
endforeach()

# Each registration's command, as xboard runs it: the same start, then the
# search it names; only the strong search offers xboard its memory and cores.
set(settings_lines [=[
Tarvolen 2.0 chess engine by Rell Quon

Reading settings from configuration-file (TConfig.txt)
ht 8  
]=])
set(table_lines [=[
Preparing 8 Mb for hashtables... (1075000 entries)
Done
Openingbook found (Tarvolen.bk)
]=])
foreach(registration "tarvolen.eng||no" "tarvolen-strong.eng|Settings changed: Strong search is turned on.\n|yes")
  string(REPLACE "|" ";" registration "${registration}")
  list(GET registration 0 file)
  list(GET registration 1 announced)
  list(GET registration 2 offers_memory)
  file(STRINGS ${plugins}/${file} lines)
  list(GET lines 1 command)
  separate_arguments(words UNIX_COMMAND "${command}")
  list(POP_FRONT words program)
  if(NOT program STREQUAL "tarvolen")
    message(FATAL_ERROR "the registration ${file} runs '${program}'")
  endif()
  run_installed(out "xboard\nprotover 2\nquit\n" ${words})
  expect_start("${out}" "${settings_lines}${announced}${table_lines}")
  string(FIND "${out}" "\nfeature memory=1\n" at)
  set(offered yes)
  if(at EQUAL -1)
    set(offered no)
  endif()
  if(NOT offered STREQUAL offers_memory)
    message(FATAL_ERROR "the registration ${file} started the wrong search:\n${out}")
  endif()
endforeach()
message(STATUS "installed; started from an empty folder with the installed settings and book, with either search")

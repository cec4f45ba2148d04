# Installs the build into a fresh prefix, checks the installed files, and
# starts the installed program in an empty folder: it must find its book in
# the installation and play a book move.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(f games/tarvolen share/games/tarvolen/Tarvolen.bk share/games/tarvolen/TConfig.example.txt
          share/man/man6/tarvolen.6 share/games/plugins/xboard/tarvolen.eng)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(READ ${prefix}/share/games/plugins/xboard/tarvolen.eng registration)
if(NOT registration STREQUAL "plugin spec 0.0\ntarvolen\nchess\n")
  message(FATAL_ERROR "unexpected xboard registration: ${registration}")
endif()

set(empty ${WORK_DIR}/empty)
file(MAKE_DIRECTORY ${empty})
file(WRITE ${WORK_DIR}/input.txt "e2e4\nquit\n")
execute_process(COMMAND ${prefix}/games/tarvolen WORKING_DIRECTORY ${empty}
                INPUT_FILE ${WORK_DIR}/input.txt OUTPUT_VARIABLE out RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the installed program failed: ${ran}")
endif()
foreach(expected "Openingbook found (Tarvolen.bk)" "Found position in openingbook. My choice: " "\nmove ")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed program did not print '${expected}':\n${out}")
  endif()
endforeach()
file(GLOB left ${empty}/*)
if(left)
  message(FATAL_ERROR "the installed program wrote into the working folder: ${left}")
endif()
message(STATUS "installed and played a book move from an empty folder")

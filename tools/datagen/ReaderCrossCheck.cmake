# A tiny data run, then the same file dumped by the C++ reader
# (tarvolen_datagen --dump) and by the Python reader (training_data.py
# --dump): the two texts must be the same, line for line.
#   cmake -DGENERATOR=... -DPYTHON=... -DREADER=... -DWORK=... -P ReaderCrossCheck.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} --out ${WORK}/run --games 2 --nodes 500 --seed 7
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the data run failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${GENERATOR} --dump ${WORK}/run/data.tvd
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/cpp.txt ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the C++ dump failed (${status}): ${errors}")
endif()
execute_process(COMMAND ${PYTHON} ${READER} --dump ${WORK}/run/data.tvd
                RESULT_VARIABLE status OUTPUT_FILE ${WORK}/python.txt ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Python dump failed (${status}): ${errors}")
endif()
file(STRINGS ${WORK}/cpp.txt cpp_lines)
list(LENGTH cpp_lines count)
if(count LESS 10)
  message(FATAL_ERROR "the run wrote too little to compare: ${count} lines")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/cpp.txt ${WORK}/python.txt RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "the readers differ: compare ${WORK}/cpp.txt and ${WORK}/python.txt")
endif()
message(STATUS "both readers read the same ${count} lines")

# The signature check must fail loudly: a wrong pin file has to make
# `tarvolen_signature --expect` exit non-zero naming the depth, the expected
# and the actual count, and a garbled file has to be refused with its line.
#
# cmake -DSIGNATURE=<program> -DWORK=<folder> -P ExpectMismatch.cmake

file(MAKE_DIRECTORY ${WORK})

# A deliberately wrong count at a cheap depth.
file(WRITE ${WORK}/wrong-pin.txt "# a count no search gives\n2 1\n")
execute_process(COMMAND ${SIGNATURE} --expect ${WORK}/wrong-pin.txt
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "a wrong pin passed:\n${out}${err}")
endif()
if(NOT err MATCHES "Signature mismatch at depth 2: expected 1, actual [0-9]+")
  message(FATAL_ERROR "the mismatch message does not name depth, expected and actual:\n${err}")
endif()
if(NOT out MATCHES "Bench: [0-9]+")
  message(FATAL_ERROR "no Bench line printed:\n${out}")
endif()

# A line that is not "depth nodes".
file(WRITE ${WORK}/garbled-pin.txt "3 43979\nseven 5062342\n")
execute_process(COMMAND ${SIGNATURE} --expect ${WORK}/garbled-pin.txt
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "line 2 is not")
  message(FATAL_ERROR "a garbled pin file was not refused (exit ${code}):\n${out}${err}")
endif()

# A file that is not there.
execute_process(COMMAND ${SIGNATURE} --expect ${WORK}/no-such-pin.txt
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "cannot read")
  message(FATAL_ERROR "a missing pin file was not refused (exit ${code}):\n${out}${err}")
endif()

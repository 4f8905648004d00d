# Runs a generator of tools/ and checks that a committed file is exactly its output, so that a
# file written from the command table cannot go stale.
#   cmake -DPROGRAM=... -DARGS=... -DFILE=... -DREGENERATE="how to regenerate" -P check_generated.cmake
separate_arguments(args NATIVE_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_VARIABLE output ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}:\n${errors}")
endif()
file(READ "${FILE}" committed)
if(NOT output STREQUAL committed)
  message(FATAL_ERROR "${FILE} is not what the command table makes of it: ${REGENERATE}")
endif()

# Runs PROGRAM (under EMULATOR, if set) and passes only if it exits non-zero with EXPECT on stderr.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "exit status: ${status}\nstdout: ${out}\nstderr: ${err}")
if(status EQUAL 0)
  message(FATAL_ERROR "the program returned normally; it must have ended with a fatal error")
endif()
string(FIND "${err}" "${EXPECT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "stderr lacks the line: ${EXPECT}")
endif()

# check_bad_input(): runs a host program on bad input and checks for one error line naming the option (for cmake -P scripts).

# check_bad_input(PROGRAM NAME STATUS CASE...): each case is the option the
# error must name, then the arguments, separated by "|". The program must exit
# with a status matching the regular expression STATUS (a crash gives a signal
# description instead) and write exactly one line, "NAME: OPTION: ...".
function(check_bad_input program name status)
  foreach(case IN LISTS ARGN)
    string(REPLACE "|" ";" args "${case}")
    list(POP_FRONT args option)
    execute_process(COMMAND "${program}" ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc MATCHES "${status}")
      message(FATAL_ERROR "${name} ${args}: exit '${rc}', expected ${status}\n${err}")
    endif()
    string(REGEX REPLACE "\n$" "" line "${err}")
    if(line MATCHES "\n" OR NOT line MATCHES "^${name}: ${option}[: ]")
      message(FATAL_ERROR "${name} ${args}: expected one line naming ${option}, got:\n${err}")
    endif()
  endforeach()
endfunction()

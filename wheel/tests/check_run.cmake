# Runs brovanta-wheel as the README does, on a small case, and checks the CSV it writes and the report's verdict.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${WHEEL}" --numbers 1-12 --k 6 --guarantee 4if6 --iterations 20000 --seed 3 --out "${WORK}/wheel.csv"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "exit ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "verified: each of the 924 draws of 6 meets a ticket in at least 4 numbers")
  message(FATAL_ERROR "no verdict in the report:\n${out}")
endif()
string(REGEX MATCH "polish: ([0-9]+) tickets" _ "${out}")
set(tickets ${CMAKE_MATCH_1})
file(STRINGS "${WORK}/wheel.csv" lines)
list(LENGTH lines count)
if(NOT count EQUAL tickets)
  message(FATAL_ERROR "${count} lines in the CSV, ${tickets} tickets in the report")
endif()
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9]+,[0-9]+,[0-9]+,[0-9]+,[0-9]+,[0-9]+$")
    message(FATAL_ERROR "not a ticket of six: '${line}'")
  endif()
endforeach()
# The standard error stays empty when it is no terminal: no progress line.
if(NOT err STREQUAL "")
  message(FATAL_ERROR "standard error is not empty:\n${err}")
endif()

# The clock only stops the search: a timed run gives the wheel that a run of
# as many moves gives, so a wheel found against the clock can be made again.
# The group start, counted too, gets 20 million updates instead of its usual billion here, to keep this quick.
execute_process(COMMAND "${WHEEL}" --numbers 1-15 --k 6 --guarantee 4if6 --seconds 0.3 --seed 5 --group-work 20000000
                        --out "${WORK}/timed.csv"
                RESULT_VARIABLE rc OUTPUT_VARIABLE timed)
string(REGEX MATCH "after ([0-9,]+) moves" _ "${timed}")
string(REPLACE "," "" moves "${CMAKE_MATCH_1}")
if(NOT rc STREQUAL "0" OR moves STREQUAL "")
  message(FATAL_ERROR "the timed run failed (${rc}):\n${timed}")
endif()
execute_process(COMMAND "${WHEEL}" --numbers 1-15 --k 6 --guarantee 4if6 --iterations ${moves} --seed 5 --group-work 20000000
                        --out "${WORK}/counted.csv"
                RESULT_VARIABLE rc OUTPUT_VARIABLE counted)
file(READ "${WORK}/timed.csv" a)
file(READ "${WORK}/counted.csv" b)
if(NOT rc STREQUAL "0" OR NOT a STREQUAL b)
  message(FATAL_ERROR "${moves} moves gave another wheel than 0.3 s:\n${a}\n---\n${b}")
endif()

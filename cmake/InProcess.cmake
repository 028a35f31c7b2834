# The library's sources built again into a static library for programs that call them in-process (the fuzzing harness).
#
# Included from the top directory right after the library, so that it sees the
# library's per-source options (the AVX2 flags) and copies its definitions and
# options: the code under test is the library's own, plus BROVANTA_FUZZING,
# which adds the state reset between inputs and the fuzzer's access to the store.
# Only for this project's own tests and fuzzers; never on Windows, whose
# tests load the DLL under wine.
if(WIN32 OR NOT (BROVANTA_BUILD_TESTS OR BROVANTA_BUILD_FUZZ))
  return()
endif()
get_target_property(brovanta_in_process_sources brovanta SOURCES)
list(FILTER brovanta_in_process_sources INCLUDE REGEX "\\.cpp$")
add_library(brovanta_in_process STATIC EXCLUDE_FROM_ALL ${brovanta_in_process_sources})
# Public: the programs that reach into the store (fuzz/in_process.cpp) must
# see the same build choices as the library's sources.
target_compile_definitions(brovanta_in_process
  PUBLIC BROVANTA_FUZZING=1 $<TARGET_PROPERTY:brovanta,COMPILE_DEFINITIONS>)
target_compile_options(brovanta_in_process PRIVATE $<TARGET_PROPERTY:brovanta,COMPILE_OPTIONS>)
target_include_directories(brovanta_in_process PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
if(BROVANTA_COVERAGE)
  # The programs that take the library's code in link its profile runtime.
  target_link_options(brovanta_in_process INTERFACE ${BROVANTA_COVERAGE_LINK_OPTIONS})
endif()
if(BROVANTA_BUILD_FUZZ)
  # libFuzzer's edge counters in the library itself. Without comparison
  # tracing: the scoring's loop bounds would call the tracer on every step (half
  # the fuzzer's time), and its comparisons hold no value an input must guess;
  # the harness and the model, traced, see the same arguments.
  # The few loops that go without counters, and why: fuzz_uncounted.txt.
  target_compile_options(brovanta_in_process PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp
    -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz_uncounted.txt)
endif()

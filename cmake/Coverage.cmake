# Source-based coverage (clang): BROVANTA_COVERAGE instruments every target; the coverage step reads the profiles.
option(BROVANTA_COVERAGE "Build with clang's source-based coverage instrumentation" OFF)
if(BROVANTA_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BROVANTA_COVERAGE needs clang (-fprofile-instr-generate -fcoverage-mapping)")
  endif()
  # Counters relocated at run time, so that the profile file can be mapped and
  # written as the program runs (LLVM_PROFILE_FILE with %c): the exhaustion
  # tests end their children with abort(), which runs no exit handler.
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping -mllvm -runtime-counter-relocation)
  add_link_options(-fprofile-instr-generate)
endif()

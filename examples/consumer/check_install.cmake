# Installs the build into a fresh prefix, builds the consumer project against it and runs both consumers.
# cmake -DBUILD=<build dir> -DSOURCE=<consumer source> -DWORK=<scratch dir> -DGENERATOR=... -DCC=... -DCXX=... -P
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}")
foreach(f include/brovanta.h include/brovanta.hpp)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()
file(GLOB_RECURSE config "${prefix}/*/brovantaConfig.cmake")
file(GLOB_RECURSE pc "${prefix}/*/pkgconfig/brovanta.pc")
if(NOT config OR NOT pc)
  message(FATAL_ERROR "the install lacks the CMake package (${config}) or the pkg-config file (${pc})")
endif()
get_filename_component(pc_dir "${pc}" DIRECTORY)

# A sanitized library needs consumers linked with the same runtime.
set(flags "")
if(SANITIZE)
  set(flags "-DCMAKE_C_FLAGS=-fsanitize=${SANITIZE}" "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}"
            "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()

# Only the installed tree is visible to the consumer: no source or build paths.
run("configuring the consumer" "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dir}"
    "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_C_COMPILER=${CC}" "-DCMAKE_CXX_COMPILER=${CXX}" ${flags})
run("building the consumer" "${CMAKE_COMMAND}" --build "${WORK}/build")

run("consumer_cmake" "${WORK}/build/consumer_cmake")
if(NOT output STREQUAL "cmake consumer: 0 1\n")
  message(FATAL_ERROR "consumer_cmake printed '${output}'")
endif()
run("consumer_pkgconfig" "${WORK}/build/consumer_pkgconfig")
if(NOT output STREQUAL "pkg-config consumer: 1 1\n")
  message(FATAL_ERROR "consumer_pkgconfig printed '${output}'")
endif()
# Both must load the installed copy, not the build's.
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES "${WORK}/build/consumer_cmake" "${WORK}/build/consumer_pkgconfig"
  RESOLVED_DEPENDENCIES_VAR resolved
  PRE_INCLUDE_REGEXES "brovanta" PRE_EXCLUDE_REGEXES ".*")
list(LENGTH resolved count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the consumers resolve these brovanta libraries: '${resolved}'")
endif()
file(REAL_PATH "${resolved}" resolved)
file(REAL_PATH "${prefix}" real_prefix)
string(FIND "${resolved}" "${real_prefix}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the consumers load ${resolved}, not the copy under ${prefix}")
endif()

# Install rules: the library, the host headers, the CMake package (brovanta::brovanta) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BROVANTA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/brovanta)

install(TARGETS brovanta EXPORT brovantaTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/brovanta.h ${PROJECT_SOURCE_DIR}/include/brovanta.hpp
  ${PROJECT_SOURCE_DIR}/include/brovanta_settings.hpp ${PROJECT_SOURCE_DIR}/include/brovanta_loader.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT brovantaTargets NAMESPACE brovanta:: DESTINATION ${BROVANTA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/brovantaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/brovantaConfig.cmake INSTALL_DESTINATION ${BROVANTA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/brovantaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/brovantaConfig.cmake ${PROJECT_BINARY_DIR}/brovantaConfigVersion.cmake
  DESTINATION ${BROVANTA_CMAKE_DIR})

# The .pc file finds its prefix from its own place (${pcfiledir}), so an
# install under another --prefix than the configured one still works.
set(BROVANTA_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${BROVANTA_PC_DIR}")
  set(BROVANTA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH BROVANTA_PC_UP "/root/${BROVANTA_PC_DIR}" "/root")
  string(REGEX REPLACE "/$" "" BROVANTA_PC_UP "${BROVANTA_PC_UP}")
  set(BROVANTA_PC_PREFIX "\${pcfiledir}/${BROVANTA_PC_UP}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/brovanta.pc.in ${PROJECT_BINARY_DIR}/brovanta.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brovanta.pc DESTINATION ${BROVANTA_PC_DIR})

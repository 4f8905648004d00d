# Install rules: the public headers, the three libraries (the lexer, the transformer and the C
# interface), the programs, the CMake package (pipetteConfig.cmake with its version file and
# exported targets) and the pkg-config file.
#
# Included from the root CMakeLists.txt when PIPETTE_INSTALL is on (by default only when pipette is
# the top-level project). A consumer then writes
#   find_package(pipette CONFIG REQUIRED)
#   target_link_libraries(app PRIVATE pipette::data)
# or, without CMake, `pkg-config --cflags --libs pipette`.
include(CMakePackageConfigHelpers)

set(PIPETTE_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/pipette")

# The public headers, and only those: internal headers (the `internal` folders, and the helpers
# that say they are internal) stay out. CI compiles each installed header on its own against the
# install tree, so a public header that includes one left out here fails there.
set(PIPETTE_INSTALLED_HEADERS
  pipette/capi/pipette.h
  pipette/data/commands.hpp
  pipette/data/dataset_view.hpp
  pipette/data/json.hpp
  pipette/data/limits.hpp
  pipette/data/pipe.hpp
  pipette/data/record_reader.hpp
  pipette/data/result.hpp
  pipette/data/signature.hpp
  pipette/data/transformer.hpp
  pipette/data/value.hpp
  pipette/data/vocabulary.hpp
  pipette/tokenizer/export.hpp
  pipette/tokenizer/stream.hpp
  pipette/tokenizer/string_settings.hpp
  pipette/tokenizer/token.hpp
  pipette/tokenizer/tokenizer.hpp
)
foreach(header IN LISTS PIPETTE_INSTALLED_HEADERS)
  cmake_path(GET header PARENT_PATH header_dir)
  install(FILES "${PROJECT_SOURCE_DIR}/${header}"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${header_dir}" COMPONENT pipette_development)
endforeach()

if(BUILD_SHARED_LIBS)
  # The transformer finds the lexer beside it, and the C interface both.
  set_target_properties(pipette_data pipette_c PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS pipette_tokenizer pipette_data pipette_c EXPORT pipetteTargets
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT pipette_development
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT pipette_libraries
    NAMELINK_COMPONENT pipette_development
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT pipette_runtime)

# The tool is installed; the driver, a fixed demonstration loop, only when asked for
# (PIPETTE_INSTALL_DRIVER), so that it does not land in bin/ beside the tool.
set(pipette_installed_programs pipette)
if(PIPETTE_INSTALL_DRIVER)
  list(APPEND pipette_installed_programs pipette-driver)
endif()
foreach(program IN LISTS pipette_installed_programs)
  if(TARGET ${program})
    if(BUILD_SHARED_LIBS)
      # Installed programs find the shared libraries of their own install tree.
      set_target_properties(${program} PROPERTIES
        INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
    endif()
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
      COMPONENT pipette_runtime)
  endif()
endforeach()

install(EXPORT pipetteTargets
  NAMESPACE pipette::
  FILE pipetteTargets.cmake
  DESTINATION "${PIPETTE_CMAKE_DIR}"
  COMPONENT pipette_development)

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/pipetteConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/pipetteConfig.cmake"
  INSTALL_DESTINATION "${PIPETTE_CMAKE_DIR}")
# Before 1.0 a minor version may break the interface: 0.1.x satisfies a request for 0.1, not 0.2.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/pipetteConfigVersion.cmake"
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/pipetteConfig.cmake"
  "${PROJECT_BINARY_DIR}/pipetteConfigVersion.cmake"
  DESTINATION "${PIPETTE_CMAKE_DIR}"
  COMPONENT pipette_development)

# pkg-config: the file finds its prefix from where it lies (${pcfiledir}), so that an install
# under `cmake --install --prefix DIR` and a moved install tree stay right.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PIPETTE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pipette_pc_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" pipette_pc_up "${pipette_pc_up}")
  set(PIPETTE_PC_PREFIX "\${pcfiledir}/${pipette_pc_up}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(PIPETTE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(PIPETTE_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PIPETTE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  set(PIPETTE_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
# The libraries' own dependencies: a shared library brings them along, a static one leaves them to
# the program, which links them with `pkg-config --libs --static pipette`.
if(BUILD_SHARED_LIBS)
  set(PIPETTE_PC_REQUIRES_PRIVATE "")
  set(PIPETTE_PC_LIBS_PRIVATE "")
else()
  set(PIPETTE_PC_REQUIRES_PRIVATE "libutf8proc re2 libcrypto >= 3 simdjson")
  set(PIPETTE_PC_LIBS_PRIVATE "-pthread")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/pipette.pc.in" "${PROJECT_BINARY_DIR}/pipette.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/pipette.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
  COMPONENT pipette_development)

# pipette_add_library: one of pipette's libraries, as its consumers and its own programs see it.
#
#   pipette_add_library(data
#     SOURCES a.cpp b.cpp ...
#     PUBLIC pipette::tokenizer          # what the library's interface needs
#     PRIVATE OpenSSL::Crypto ...)       # what only its sources need
#
# makes three targets from one compilation of the sources:
#
#   pipette_NAME_objects   the object files: compiled once, position-independent (unless
#                          CMAKE_POSITION_INDEPENDENT_CODE is OFF in a static build) and with hidden
#                          visibility, so that only what a public header marks PIPETTE_API
#                          (pipette/tokenizer/export.hpp) is exported by a shared library;
#   pipette::NAME          the library that is installed and that consumers link: static, or
#                          shared with BUILD_SHARED_LIBS (a versioned soname, the exports limited
#                          to pipette's namespace by cmake/pipette_exports.map);
#   pipette::NAME_internal what pipette's own programs, tests, benchmarks and tools link: every
#                          function of the sources, the internal ones too. In a static build it is
#                          pipette::NAME itself; in a shared build a static library of the same
#                          objects, so that those programs reach internals that the shared
#                          library does not export, without a second compilation.
#
# Both libraries of a shared build are consistent copies of one set of objects, so a program
# links either the public one or the internal one, never both.

# Position-independent code by default, so that the static libraries link into shared objects
# (Python modules, SQLite extensions, plugins); CMAKE_POSITION_INDEPENDENT_CODE=OFF turns it off
# for a static build whose programs are all executables.
if(DEFINED CMAKE_POSITION_INDEPENDENT_CODE)
  set(PIPETTE_PIC ${CMAKE_POSITION_INDEPENDENT_CODE})
else()
  set(PIPETTE_PIC ON)
endif()
if(BUILD_SHARED_LIBS)
  set(PIPETTE_PIC ON)
endif()

function(pipette_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(target pipette_${name})

  add_library(${target}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${target}_objects PROPERTIES
    POSITION_INDEPENDENT_CODE ${PIPETTE_PIC}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target}_objects PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_compile_features(${target}_objects PUBLIC cxx_std_20)
  if(BUILD_SHARED_LIBS)
    target_compile_definitions(${target}_objects PRIVATE PIPETTE_BUILDING_SHARED_LIBRARY)
  endif()
  # Usage requirements only: an object library links nothing.
  target_link_libraries(${target}_objects PRIVATE ${ARG_PUBLIC} ${ARG_PRIVATE})
  pipette_set_build_flags(${target}_objects)

  add_library(${target} $<TARGET_OBJECTS:${target}_objects>)
  add_library(pipette::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    OUTPUT_NAME pipette-${name}
    # 0.x releases may change the interface at every minor version, so the soname carries both.
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  if(BUILD_SHARED_LIBS)
    set(map "${PROJECT_SOURCE_DIR}/cmake/pipette_exports.map")
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
    # Every symbol the library uses must be defined by it or by a library it links, so that a
    # missing export fails here rather than when a program loads the library. The sanitizers'
    # runtimes are linked into programs only, which leaves their symbols undefined here.
    if(NOT PIPETTE_SANITIZE)
      target_link_options(${target} PRIVATE "LINKER:--no-undefined")
    endif()
  endif()

  if(BUILD_SHARED_LIBS)
    add_library(${target}_internal STATIC $<TARGET_OBJECTS:${target}_objects>)
    target_include_directories(${target}_internal PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
    target_compile_features(${target}_internal PUBLIC cxx_std_20)
    set(internal_public ${ARG_PUBLIC})
    list(TRANSFORM internal_public REPLACE "^pipette::(.+)$" "pipette::\\1_internal")
    target_link_libraries(${target}_internal PUBLIC ${internal_public} ${ARG_PRIVATE})
    add_library(pipette::${name}_internal ALIAS ${target}_internal)
  else()
    add_library(pipette::${name}_internal ALIAS ${target})
  endif()
endfunction()

# The Debian packages, made by CPack from the install rules: `cpack -G DEB` in a built tree.
#
#   pipette         the tool, its manual page, its bash, zsh and fish completion, and the SQLite
#                   extension
#   libpipette-dev  the public headers, the libraries to link, the CMake package and pipette.pc
#   libpipette0.1   with BUILD_SHARED_LIBS=ON only: the shared libraries, with their shlibs file
#
# The split is the one a distribution makes between a program, what builds against its
# libraries, and (for shared ones) the libraries themselves, named after their soname's version:
# before 1.0 a minor version may break the interface, so each gets a package name of its own.
# The default static libraries need no library package. The dependencies of what is compiled are
# found by dpkg-shlibdeps; libpipette-dev depends on the -dev packages that a static link of its
# libraries needs.
#
# Included from the root CMakeLists.txt when the install rules are on.
set(PIPETTE_PACKAGE_MAINTAINER "pipette developers <pipette-devel@example.org>" CACHE STRING
  "The Maintainer of the Debian packages: \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pipette)
set(CPACK_PACKAGE_VENDOR "pipette developers")
set(CPACK_PACKAGE_CONTACT "${PIPETTE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Each package's description begins with its own summary line. CPack puts the project's summary
# before it unless that is left at CPack's default, so it is.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(pipette_package_components pipette_runtime pipette_development)
if(BUILD_SHARED_LIBS)
  list(APPEND pipette_package_components pipette_libraries)
endif()
set(CPACK_COMPONENTS_ALL ${pipette_package_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Directories the packages create are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PIPETTE_RUNTIME_PACKAGE_NAME pipette)
set(CPACK_DEBIAN_PIPETTE_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_PIPETTE_RUNTIME_DESCRIPTION
  "evaluate pipe expressions over JSON values and records
pipette evaluates pipe expressions such as
'index:name | strtolower | md5' over the JSON object of a file, or over
each record of JSON Lines on every core. Every pipe is compiled first, so
an unknown command word or a misplaced argument stops the tool before it
reads anything. Includes the manual page and bash, zsh and fish completion.")

set(CPACK_DEBIAN_PIPETTE_DEVELOPMENT_PACKAGE_NAME libpipette-dev)
set(CPACK_DEBIAN_PIPETTE_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PIPETTE_DEVELOPMENT_PACKAGE_DEPENDS
  "libutf8proc-dev, libssl-dev (>= 3), libsimdjson-dev (>= 3), nlohmann-json3-dev")
set(CPACK_COMPONENT_PIPETTE_DEVELOPMENT_DESCRIPTION
  "pipe expressions over typed values - development files
The C++20 libraries of pipette: a configurable lexer and a transformer that
evaluates pipe expressions over a typed value, compiled once and evaluated
from any thread, and a C interface. This package holds the headers, the
libraries, the CMake package (find_package(pipette)) and pipette.pc.")

set(pipette_library_package "libpipette${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(pipette_package_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(BUILD_SHARED_LIBS)
  set(CPACK_DEBIAN_PIPETTE_LIBRARIES_PACKAGE_NAME "${pipette_library_package}")
  set(CPACK_DEBIAN_PIPETTE_LIBRARIES_PACKAGE_SECTION libs)
  # Only the libraries have a soname; the SQLite extension is a module, loaded by its path.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # ldconfig runs once after all packages are unpacked, by dpkg's trigger.
  set(CPACK_DEBIAN_PIPETTE_LIBRARIES_PACKAGE_CONTROL_EXTRA
    "${CMAKE_CURRENT_LIST_DIR}/triggers")
  set(CPACK_COMPONENT_PIPETTE_LIBRARIES_DESCRIPTION
    "pipe expressions over typed values - shared libraries
The C++20 libraries of pipette: a configurable lexer, a transformer that
evaluates pipe expressions over a typed value, and a C interface.")
  # dpkg-shlibdeps runs in each package's staging folder; the shared libraries that the SQLite
  # extension needs are in the libraries' one beside it. It cannot see the shlibs of a package
  # not yet installed, so the dependency on it is named.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "../pipette_libraries${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}")
  set(CPACK_DEBIAN_PIPETTE_RUNTIME_PACKAGE_DEPENDS
    "${pipette_library_package} (= ${pipette_package_version})")
  string(APPEND CPACK_DEBIAN_PIPETTE_DEVELOPMENT_PACKAGE_DEPENDS
    ", ${pipette_library_package} (= ${pipette_package_version})")
endif()

# Each package's copyright file and changelog, where Debian policy puts them.
set(pipette_package_doc "${PROJECT_BINARY_DIR}/packaging")
# The changelog's date is the configure's, or SOURCE_DATE_EPOCH's when it is set.
string(TIMESTAMP pipette_package_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
find_program(PIPETTE_GZIP gzip)
foreach(component IN LISTS pipette_package_components)
  string(TOUPPER "${component}" upper)
  set(PIPETTE_DEB_PACKAGE "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(PIPETTE_DEB_VERSION "${pipette_package_version}")
  set(PIPETTE_DEB_MAINTAINER "${PIPETTE_PACKAGE_MAINTAINER}")
  set(PIPETTE_DEB_DATE "${pipette_package_date}")
  set(dir "${pipette_package_doc}/${PIPETTE_DEB_PACKAGE}")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${dir}/copyright" @ONLY)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${dir}/changelog.Debian" @ONLY)
  if(PIPETTE_GZIP)
    execute_process(COMMAND "${PIPETTE_GZIP}" -9nf "${dir}/changelog.Debian")
  endif()
  install(FILES "${dir}/copyright" "${dir}/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${PIPETTE_DEB_PACKAGE}" COMPONENT ${component}
    OPTIONAL)
endforeach()

include(CPack)

#!/usr/bin/env bash
# Checks what a consumer of an installed pipette relies on, for a static build of the libraries
# (the default) and for a shared one (BUILD_SHARED_LIBS=ON), whichever BUILD_DIR holds:
#   1. `cmake --install` of a built tree into a fresh temporary prefix puts the tool, the
#      libraries (static, or shared with their sonames), the headers, the CMake package and
#      pipette.pc there, and not the driver;
#   2. every installed header compiles on its own against the install tree (so none includes a
#      header that was left out);
#   3. examples/embed builds with find_package(pipette CONFIG REQUIRED) against that prefix, and
#      again with pkg-config (`--static` for static libraries), and each build prints
#      examples/embed/expected_output.txt;
#   4. (static) examples/embed builds with pipette added as a subdirectory, which leaves
#      pipette's programs, tests, benchmarks and install rules off, and prints the same;
#   5. examples/commands (a consumer with commands of its own) builds with find_package against
#      the prefix and prints examples/commands/expected_output.txt;
#   6. examples/module, a shared object that embeds pipette, builds with find_package and with
#      pkg-config, and a program that loads it with dlopen prints
#      examples/module/expected_output.txt; linked with the static libraries, the module exports
#      none of pipette's symbols;
#   7. (shared) the installed libraries export what tools/exports.txt lists and nothing else;
#   8. examples/c, a C program on the C interface (pipette/capi/pipette.h, which compiles as C
#      too), builds with find_package and prints examples/c/expected_output.txt;
#   9. when the SQLite extension was built, it is installed at lib/pipette/sqlite/pipette.so and
#      the sqlite3 shell (when there is one) loads it from there and evaluates a pipe with it.
#
#   bash examples/check_install.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR is a configured and built pipette tree (default build/release); WORK_DIR is where the
# example builds go (default build/examples). CXX chooses the compiler (default c++).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${1:-build/release}
work_dir=${2:-build/examples}
cxx=${CXX:-c++}
jobs=${JOBS:-$(nproc)}
expected=examples/embed/expected_output.txt

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
rm -rf "$work_dir"
mkdir -p "$work_dir"

shared=0
grep -qx 'BUILD_SHARED_LIBS:BOOL=ON' "$build_dir/CMakeCache.txt" && shared=1
if [ "$shared" = 1 ]; then
  libraries="lib/libpipette-data.so lib/libpipette-data.so.0.1 lib/libpipette-tokenizer.so \
    lib/libpipette-tokenizer.so.0.1 lib/libpipette-c.so lib/libpipette-c.so.0.1"
  static_flag=()
  # The examples built with pkg-config find the libraries of the prefix when they run.
  run_env=(env "LD_LIBRARY_PATH=$prefix/lib")
else
  libraries="lib/libpipette-data.a lib/libpipette-tokenizer.a lib/libpipette-c.a"
  static_flag=(--static)
  run_env=()
fi

echo "-- install into $prefix ($([ "$shared" = 1 ] && echo shared || echo static) libraries)"
cmake --install "$build_dir" --prefix "$prefix" >"$work_dir/install.log"
# shellcheck disable=SC2086
for f in bin/pipette $libraries lib/cmake/pipette/pipetteConfig.cmake \
  lib/cmake/pipette/pipetteConfigVersion.cmake lib/cmake/pipette/pipetteTargets.cmake lib/pkgconfig/pipette.pc \
  include/pipette/data/transformer.hpp include/pipette/tokenizer/tokenizer.hpp; do
  [ -e "$prefix/$f" ] || { echo "check_install: $f was not installed" >&2; exit 1; }
done
# The driver is a demonstration, not installed unless asked for (PIPETTE_INSTALL_DRIVER).
[ ! -e "$prefix/bin/pipette-driver" ] ||
  { echo "check_install: the driver was installed without PIPETTE_INSTALL_DRIVER" >&2; exit 1; }
"$prefix/bin/pipette" 'static:AtEst | strtolower | strtoupper | prefix:b | md5' |
  grep -qx '[0-9a-f]\{32\}'

echo "-- every installed header compiles on its own"
while IFS= read -r header; do
  printf '#include "%s"\n' "$header" |
    "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c++ - ||
    { echo "check_install: $header does not compile on its own" >&2; exit 1; }
done < <(cd "$prefix/include" && find pipette -name '*.hpp' -o -name '*.h' | sort)
printf '#include "pipette/capi/pipette.h"\n' |
  "${CC:-cc}" -std=c11 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" -x c - ||
  { echo "check_install: pipette/capi/pipette.h does not compile as C" >&2; exit 1; }

echo "-- examples/embed with find_package(pipette)"
cmake -S examples/embed -B "$work_dir/find_package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work_dir/find_package.log"
cmake --build "$work_dir/find_package" >>"$work_dir/find_package.log"
"$work_dir/find_package/embed" | diff -u "$expected" -

echo "-- examples/embed with pkg-config"
# shellcheck disable=SC2046
"$cxx" -std=c++20 examples/embed/main.cpp -o "$work_dir/embed_pkg_config" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs "${static_flag[@]}" pipette)
"${run_env[@]}" "$work_dir/embed_pkg_config" | diff -u "$expected" -

if [ "$shared" = 0 ]; then
  echo "-- examples/embed with add_subdirectory(pipette)"
  cmake -S examples/embed -B "$work_dir/subdirectory" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DPIPETTE_SOURCE_DIR="$PWD" >"$work_dir/subdirectory.log"
  for option in PIPETTE_BUILD_TESTS PIPETTE_BUILD_BENCHMARKS PIPETTE_BUILD_TOOLS PIPETTE_INSTALL; do
    grep -qx "$option:BOOL=OFF" "$work_dir/subdirectory/CMakeCache.txt" ||
      { echo "check_install: $option is not off for a subdirectory build" >&2; exit 1; }
  done
  cmake --build "$work_dir/subdirectory" -j "$jobs" >>"$work_dir/subdirectory.log"
  "$work_dir/subdirectory/embed" | diff -u "$expected" -
fi

echo "-- examples/commands with find_package(pipette)"
cmake -S examples/commands -B "$work_dir/commands" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work_dir/commands.log"
cmake --build "$work_dir/commands" >>"$work_dir/commands.log"
"$work_dir/commands/commands" | diff -u examples/commands/expected_output.txt -

echo "-- examples/module (a shared object, loaded with dlopen) with find_package(pipette)"
cmake -S examples/module -B "$work_dir/module" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work_dir/module.log"
cmake --build "$work_dir/module" >>"$work_dir/module.log"
"$work_dir/module/load_module" "$work_dir/module/pipette_module.so" |
  diff -u examples/module/expected_output.txt -

echo "-- examples/module with pkg-config"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -shared -fPIC -fvisibility=hidden -fvisibility-inlines-hidden \
  examples/module/module.cpp -o "$work_dir/module_pkg_config.so" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs "${static_flag[@]}" pipette)
"${run_env[@]}" "$work_dir/module/load_module" "$work_dir/module_pkg_config.so" |
  diff -u examples/module/expected_output.txt -

if [ "$shared" = 1 ]; then
  echo "-- the shared libraries export the reviewed list"
  bash tools/check_exports.sh "$prefix/lib"
else
  echo "-- a module linked with the static libraries exports none of pipette's symbols"
  for module in "$work_dir/module/pipette_module.so" "$work_dir/module_pkg_config.so"; do
    if nm -D --defined-only -C "$module" | grep 'pipette::'; then
      echo "check_install: $module re-exports the symbols above" >&2
      exit 1
    fi
  done
fi

echo "-- examples/c (the C interface) with find_package(pipette)"
cmake -S examples/c -B "$work_dir/c" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$work_dir/c.log"
cmake --build "$work_dir/c" >>"$work_dir/c.log"
"$work_dir/c/c_example" | diff -u examples/c/expected_output.txt -

if [ -e "$build_dir/extensions/sqlite/pipette.so" ]; then
  echo "-- the SQLite extension loads from the prefix"
  [ -e "$prefix/lib/pipette/sqlite/pipette.so" ] ||
    { echo "check_install: lib/pipette/sqlite/pipette.so was not installed" >&2; exit 1; }
  if command -v sqlite3 >/dev/null; then
    sqlite3 :memory: ".load $prefix/lib/pipette/sqlite/pipette" \
      "SELECT pipette('index:name | tolower', '{\"name\":\"AtEst\"}');" | grep -qx atest ||
      { echo "check_install: the installed SQLite extension does not work" >&2; exit 1; }
  fi
fi

echo "-- the installed package and the examples work"

#!/usr/bin/env bash
# pipette's one entry point for building, running and testing on a Debian machine.
#
#   bash build.sh run     install what is missing, build in Release, run the driver (its lines on
#                         standard output, then how many and how long on standard error)
#   bash build.sh test    install what is missing, build in Release, run the whole test suite
#   bash build.sh setup   only install what is missing
#   bash build.sh build   install what is missing and build in Release
#
# Environment: BUILD_DIR (default build/release), BUILD_TYPE (default Release), PIPETTE_WERROR
# (ON or OFF, default OFF), PIPETTE_SANITIZE (e.g. address,undefined; default none), CXX (the
# compiler; default the system's c++), JOBS (parallel build jobs, default: all cores), and
# CMAKE_ARGS (further cmake options).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

# Debian packages the build, the tests and the tools need.
PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libutf8proc-dev libre2-dev nlohmann-json3-dev libssl-dev libsimdjson-dev zlib1g-dev
  clang libclang-rt-14-dev clang-format python3 time
  pybind11-dev python3-dev python3-pytest python3-dask python3-distributed python3-mypy
  libsqlite3-dev sqlite3
  groff-base man-db bsdextrautils bash-completion zsh fish dpkg-dev file lintian
  libcpp-httplib-dev chromium
)

missing_packages() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

setup() {
  local missing
  missing=$(missing_packages)
  [ -z "$missing" ] && return 0
  echo "build.sh: installing missing packages:" $missing >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  # shellcheck disable=SC2086
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing; then
    "${sudo[@]}" apt-get update
    # shellcheck disable=SC2086
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
  fi
}

BUILD_DIR=${BUILD_DIR:-build/release}
JOBS=${JOBS:-$(nproc)}

configure_and_build() {
  local args=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DPIPETTE_WERROR="${PIPETTE_WERROR:-OFF}"
              -DPIPETTE_SANITIZE="${PIPETTE_SANITIZE:-}")
  if [ -n "${CXX:-}" ]; then args+=(-DCMAKE_CXX_COMPILER="$CXX"); fi
  # shellcheck disable=SC2206
  args+=(${CMAKE_ARGS:-})
  cmake -S . -B "$BUILD_DIR" -G Ninja "${args[@]}"
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# Runs the driver of the build: its lines go to standard output as they are, then a summary
# (how many, how long) to standard error. The lines pass through awk on the way, which counts
# them; nothing opens standard output again (as tee /dev/fd/1 would, truncating a file that
# already holds the build's output).
run_driver() {
  local count start end status=0
  count=$(mktemp)
  start=$(date +%s%N)
  "$BUILD_DIR/tools/driver/pipette-driver" |
    awk -v count="$count" '{ print } END { print NR > count }' || status=$?
  end=$(date +%s%N)
  awk -v n="$(cat "$count")" -v ns="$((end - start))" \
    'BEGIN { printf "build.sh: the driver printed %d lines in %.2f s\n", n, ns / 1e9 }' >&2
  rm -f "$count"
  return "$status"
}

# Sourced (as the tests of this script do), it only defines its functions.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

case "${1:-}" in
  setup)
    setup
    ;;
  build)
    setup
    configure_and_build
    ;;
  run)
    setup
    configure_and_build
    run_driver
    ;;
  test)
    setup
    configure_and_build
    ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS"
    ;;
  *)
    echo "usage: bash build.sh run|test|setup|build" >&2
    exit 2
    ;;
esac

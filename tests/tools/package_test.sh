#!/usr/bin/env bash
# The Debian packages of a built tree: `cpack -G DEB` makes pipette and libpipette-dev (and, from a
# build with shared libraries, libpipette0.1 with its shlibs file), with dependencies from
# dpkg-shlibdeps; unpacked (dpkg -x) into a throw-away root, the root's tool
# runs, its manual page and completions are where man and the shells look, and
# examples/embed builds against the root's headers and libraries and prints what it should.
# lintian finds no error in either package (when lintian is installed; said when it is not).
#   bash package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package_test: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
tool_deb=$(ls "$work/out"/pipette_*.deb)
dev_deb=$(ls "$work/out"/libpipette-dev_*.deb)

# What each package holds, and what it depends on.
contents=$(dpkg-deb -c "$tool_deb" | awk '{ print $6 }')
for f in ./usr/bin/pipette ./usr/share/man/man1/pipette.1.gz \
  ./usr/share/bash-completion/completions/pipette ./usr/share/zsh/site-functions/_pipette \
  ./usr/share/fish/vendor_completions.d/pipette.fish ./usr/share/doc/pipette/copyright; do
  grep -qxF "$f" <<<"$contents" || fail "$(basename "$tool_deb") lacks $f"
done
dev_contents=$(dpkg-deb -c "$dev_deb" | awk '{ print $6 }')
# The libraries in /usr/lib, or in its multiarch folder with CMAKE_INSTALL_PREFIX=/usr.
for f in '\./usr/include/pipette/data/transformer\.hpp' '\./usr/share/doc/libpipette-dev/copyright' \
  '\./usr/lib/([^/]+/)?cmake/pipette/pipetteConfig\.cmake' '\./usr/lib/([^/]+/)?pkgconfig/pipette\.pc' \
  '\./usr/lib/([^/]+/)?libpipette-data\.(a|so)'; do
  grep -qxE "$f" <<<"$dev_contents" || fail "$(basename "$dev_deb") lacks $f"
done
shared=$(ls "$work/out"/libpipette[0-9]*.deb 2>/dev/null || true)
if [ -n "$shared" ]; then
  dpkg-deb -c "$shared" | awk '{ print $6 }' | grep -qE '/libpipette-data\.so\.[0-9]+\.[0-9]+$' ||
    fail "$(basename "$shared") lacks libpipette-data.so with its soname"
  dpkg-deb -I "$shared" shlibs | grep -q '^libpipette-data ' || fail "$(basename "$shared") has no shlibs"
fi
depends=$(dpkg-deb -f "$tool_deb" Depends)
grep -q 'libc6 (>= ' <<<"$depends" || fail "pipette's Depends is not dpkg-shlibdeps': [$depends]"

# Unpacked into a root of its own, the tool runs and documents itself.
for deb in "$work/out"/*.deb; do dpkg -x "$deb" "$work/unpacked"; done
got=$("$work/unpacked/usr/bin/pipette" --version)
[ "$got" = "pipette $version" ] || fail "the packaged pipette --version says [$got], not [pipette $version]"
page=$(MANWIDTH=80 man -l "$work/unpacked/usr/share/man/man1/pipette.1.gz" 2>&1)
grep -q -- '--dataset FILE' <<<"$page" || fail "the packaged manual page does not show: $page"

# examples/embed against the root's headers and libraries.
cmake -S "$source_dir/examples/embed" -B "$work/embed" -DCMAKE_PREFIX_PATH="$work/unpacked/usr" \
  -DCMAKE_BUILD_TYPE=Release >"$work/embed.log" 2>&1 &&
  cmake --build "$work/embed" -j 2 >>"$work/embed.log" 2>&1 ||
  { cat "$work/embed.log" >&2; fail "examples/embed does not build against the packages"; }
grep -qx "pipette_DIR:PATH=$work/unpacked/usr/lib/cmake/pipette" "$work/embed/CMakeCache.txt" ||
  grep -qx "pipette_DIR:PATH=$work/unpacked/usr/lib/.*/cmake/pipette" "$work/embed/CMakeCache.txt" ||
  fail "examples/embed found a pipette outside the packages"
"$work/embed/embed" >"$work/embed.out" || fail "examples/embed failed"
diff -u "$source_dir/examples/embed/expected_output.txt" "$work/embed.out" ||
  fail "examples/embed built against the packages prints otherwise"

if command -v lintian >/dev/null; then
  status=0
  lintian --fail-on error "$work/out"/*.deb >"$work/lintian.log" 2>&1 || status=$?
  grep -v 'running with root privileges' "$work/lintian.log" || true
  [ "$status" -eq 0 ] || fail "lintian finds errors (exit status $status)"
else
  echo "package_test: lintian not run: not installed (Debian package lintian)"
fi
echo "package_test:" "$(cd "$work/out" && echo *.deb)" "install and work"

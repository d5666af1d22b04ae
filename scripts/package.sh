#!/usr/bin/env bash
# Builds the Debian packages of the programs into build/:
#   build/vantrelsql-cli_<version>_<arch>.deb  the command line (no Qt: for servers)
#   build/vantrelsql_<version>_<arch>.deb      the desktop program and its menu entry
# and checks them with lintian (an error fails the build). Install with
#   apt-get install ./build/vantrelsql-cli_<version>_<arch>.deb ./build/vantrelsql_<version>_<arch>.deb
# Only the programs are built, without tests, in build/package
# (PACKAGE_BUILD_DIR=DIR builds elsewhere, PACKAGE_OUT_DIR=DIR puts the
# packages elsewhere). The package dependencies are read
# from the programs by dpkg-shlibdeps.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(realpath -m "${PACKAGE_BUILD_DIR:-$ROOT/build/package}")"
OUT="$(realpath -m "${PACKAGE_OUT_DIR:-$ROOT/build}")"
"$ROOT/scripts/setup.sh" --package
# Debian's hardening flags, as its own packages are built with (fortified
# functions, stack protector, relocations read-only and bound at start); the
# optimisation is the Release build's, and no debugging information is made
# for programs that are stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed -E 's/(^| )-(g|O2)\b//g')"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_SHELL=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target vantrelsql-cli vantrelsql
rm -rf "$BUILD/cpack"
(cd "$BUILD" && cpack -G DEB -B "$BUILD/cpack" >/dev/null)
mkdir -p "$OUT"
debs=()
for deb in "$BUILD"/cpack/*.deb; do
  mv -f "$deb" "$OUT/"
  debs+=("$OUT/$(basename "$deb")")
done
for deb in "${debs[@]}"; do
  echo "$deb"
  dpkg-deb -f "$deb" Package Version Depends Recommends | sed 's/^/  /'
done
# lintian names every finding; errors fail the packaging.
lintian --fail-on error --tag-display-limit 0 "${debs[@]}"
echo "install with: apt-get install $(printf './%s ' "${debs[@]#"$ROOT"/}")"

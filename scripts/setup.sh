#!/usr/bin/env bash
# Installs the Debian packages the project needs (Debian 12, as root).
#   scripts/setup.sh            everything: building, tests, packaging
#   scripts/setup.sh --build    only what building the programs needs
#                               (scripts/run.sh: the first result sooner)
#   scripts/setup.sh --package  building and the Debian packaging tools
#                               (scripts/package.sh)
# Idempotent: quiet when everything is present; runs apt-get update once when
# something is missing.
set -euo pipefail

BUILD=(
  build-essential g++ cmake ninja-build pkg-config git
  libicu-dev
  libssl-dev
  qt6-base-dev
  unixodbc-dev
  libsqlite3-dev
)
TESTS=(
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  tdsodbc libsqliteodbc
  xvfb fonts-wqy-microhei
)
PACKAGING=(
  dpkg-dev fakeroot file lintian desktop-file-utils appstream bash-completion man-db
)
case "${1:-}" in
  --build) PACKAGES=("${BUILD[@]}") ;;
  --package) PACKAGES=("${BUILD[@]}" "${PACKAGING[@]}") ;;
  "") PACKAGES=("${BUILD[@]}" "${TESTS[@]}" "${PACKAGING[@]}") ;;
  *) echo "usage: $0 [--build|--package]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}" >&2
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

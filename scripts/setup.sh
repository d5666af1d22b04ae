#!/usr/bin/env bash
# Installs every Debian package the project needs (Debian 12, as root).
# Idempotent: quiet when everything is present; runs apt-get update once when
# something is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ clang libclang-rt-14-dev clang-format cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev
  qt6-base-dev
  unixodbc-dev tdsodbc libsqliteodbc
  libsqlite3-dev
  xvfb fonts-wqy-microhei
)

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

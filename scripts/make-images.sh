#!/usr/bin/env bash
# Redraws the desktop program's images (SqlRecoverySDIProj/shell/images/*.png,
# and the menu icon at each size in icons/NxN/vantrelsql.png)
# from their drawing code in SqlRecoverySDIProj/shell/images/make_images.cpp.
# The PNGs are committed; run this after changing a drawing.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DIR="$ROOT/build/release"
cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$DIR" --target vantrelsql-make-images
QT_QPA_PLATFORM=offscreen "$DIR/bin/vantrelsql-make-images" "$ROOT/SqlRecoverySDIProj/shell/images"

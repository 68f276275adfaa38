#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $BUILD_DIR) with the given CMake preset options;
# $BUILD_TARGET builds one target only (run.sh: "device").
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}

#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
BUILD_DIR=${BUILD_DIR:-$top/build} "$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
exec "$top/scripts/run_tests.sh" "$@"

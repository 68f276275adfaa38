#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
BUILD_DIR=${BUILD_DIR:-$top/build} "$top/scripts/build.sh"
cd "${BUILD_DIR:-$top/build}"
# Some tests play media in real time against the paced sound card and the media clock; on a
# loaded machine such a test may miss a deadline, so a failed test is run again (at most twice)
# before it counts as failed.
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:3 "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, lays out a device root with the programs, and runs the device.
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
# Only what the device needs; ./test.sh builds the tests.
BUILD_DIR=${BUILD_DIR:-$top/build} BUILD_TARGET=device "$top/scripts/build.sh"
exec "$top/scripts/device.sh" "$@"

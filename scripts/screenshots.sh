#!/usr/bin/env bash
# Grabs the window's pages on the offscreen platform into docs/ for the README.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release --target app_screenshots
mkdir -p docs
build/release/tests/app_screenshots docs

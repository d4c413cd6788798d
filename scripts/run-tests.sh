#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the release build (which also builds the
# benchmarks), then the core tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds in other checkouts of the tree (CI's clone, worktrees) reuse the same compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1

scripts/install-deps.sh
# CI turns warnings into errors (MAINTIX_WERROR=ON).
werror=-DMAINTIX_WERROR=${MAINTIX_WERROR:-OFF}

cmake --preset release "$werror" >/dev/null
cmake --build --preset release
ctest --preset release

cmake --preset sanitize "$werror" >/dev/null
cmake --build --preset sanitize
ctest --preset sanitize

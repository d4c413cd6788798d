#!/usr/bin/env bash
# Sets up the machine, builds the zelbus tool, and scans the demo snapshot played as a network:
# the PC obtains a display address, lists the displays, channels and instruments, and reads
# their identities, as it did on the demo boat the snapshot was recorded from.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds in other checkouts of the tree (CI's clone, worktrees) reuse the same compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zelbus_cli
build/release/src/cli/zelbus scan --port play:data/snapshot/demo.tss

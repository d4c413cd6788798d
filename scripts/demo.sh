#!/usr/bin/env bash
# Sets up the machine, builds, and opens the maintix window on the virtual demo boat. Without a
# display, it says so and uses the zelbus tool instead: it scans the demo snapshot played as a
# network (the PC obtains a display address, lists the displays, channels and instruments, and
# reads their identities, as it did on the demo boat the snapshot was recorded from).
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds in other checkouts of the tree (CI's clone, worktrees) reuse the same compiled objects.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1

scripts/install-deps.sh
cmake --preset release >/dev/null
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  cmake --build --preset release --target maintix zelftd2xx-sim
  # The simulated USB boxes join the port list next to the virtual boat.
  MAINTIX_FTD2XX="$PWD/build/release/src/ftd2xx/libzelftd2xx-sim.so" \
    exec build/release/src/app/maintix --port sim: --connect
fi
echo "Pas d'écran (ni DISPLAY ni WAYLAND_DISPLAY) : analyse de l'instantané de démonstration par zelbus."
cmake --build --preset release --target zelbus_cli
build/release/src/cli/zelbus scan --port play:data/snapshot/demo.tss

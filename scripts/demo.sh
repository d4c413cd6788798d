#!/usr/bin/env bash
# Sets up the machine, builds the zelbus tool, and connects to the built-in virtual boat as a
# slave station: the PC obtains a display address, lists the network and shows the bus traffic
# for five seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zelbus_cli
build/release/src/cli/zelbus listen --port sim: --seconds 5

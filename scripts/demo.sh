#!/usr/bin/env bash
# Sets up the machine, builds the zelbus tool, and joins the built-in virtual boat as a bus
# station: the PC obtains a display address and answers the master's polls for channel 58.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zelbus_cli
build/release/src/cli/zelbus join --port sim: --talker 58=0x03E8 "$@"

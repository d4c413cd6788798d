#!/usr/bin/env bash
# Rewrites the expected outputs of the golden tests from the tool as built, the way
# run_golden.cmake runs it: on the demo data folder of the same build, without the machine's
# folder settings. Read the differences before committing them.
# Usage: tests/cli/regenerate.sh [path to zelbus, default build/release/src/cli/zelbus]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
zelbus=${1:-$root/build/release/src/cli/zelbus}
export MAINTIX_DATA
MAINTIX_DATA=$(cd "$(dirname "$zelbus")/../.." && pwd)/data
export XDG_CONFIG_HOME=/nonexistent
for case in "$root"/tests/cli/golden/*.cmd; do
  read -r -a arguments < <(sed "s|@SOURCE_DIR@|$root|g" "$case")
  status=0
  "$zelbus" "${arguments[@]}" >/tmp/zelbus-golden-output 2>/tmp/zelbus-golden-errors || status=$?
  sed "s|$root|@SOURCE_DIR@|g" /tmp/zelbus-golden-output >"${case%.cmd}.out"
  echo "exit $status" >>"${case%.cmd}.out"
  sed "s|$root|@SOURCE_DIR@|g" /tmp/zelbus-golden-errors >>"${case%.cmd}.out"
done

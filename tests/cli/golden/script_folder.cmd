script @SOURCE_DIR@/tests/cli/golden --raw 125

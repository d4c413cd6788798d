script @SOURCE_DIR@/tests/cli/golden/script_unknown_unit.txt --raw 125

script @SOURCE_DIR@/tests/cli/golden/script_no_end.txt --raw 125

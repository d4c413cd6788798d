listen --port sim:@SOURCE_DIR@/tests/cli/golden/broken_boat.json

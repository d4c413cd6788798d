doctor --port sim:@SOURCE_DIR@/tests/cli/golden/silent_boat.json

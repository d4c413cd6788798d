scan --port play:@SOURCE_DIR@/tests/cli/golden/broken_snapshot.tss

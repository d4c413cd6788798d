scan --port play:@SOURCE_DIR@/data/snapshot/demo.tss

mem read --port play:@SOURCE_DIR@/data/snapshot/demo.tss 60 0x0101

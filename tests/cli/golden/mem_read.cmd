mem read --port sim: 58 0100h

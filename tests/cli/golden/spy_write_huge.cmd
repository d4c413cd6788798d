spy write --port sim: --node 58 0100h 1e200

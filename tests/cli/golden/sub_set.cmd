sub set --port sim: 58 3 0x0007

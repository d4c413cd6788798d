mem write --port sim: 60 0x0100 1234

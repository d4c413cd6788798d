box set --port sim: --node 27 channel 11

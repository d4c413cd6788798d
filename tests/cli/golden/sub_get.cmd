sub get --port sim: 58 0

sub get --port sim: 150 0

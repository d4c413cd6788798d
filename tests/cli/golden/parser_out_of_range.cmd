listen --port sim: --seconds -1

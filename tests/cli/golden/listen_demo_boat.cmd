listen --port sim: --fast --seconds 0.2

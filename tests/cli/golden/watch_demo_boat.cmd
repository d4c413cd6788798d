watch --port sim: --fast --seconds 0.5 58 61 92 93

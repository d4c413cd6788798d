join --port sim: --seconds 0.05 --trace

doctor --port sim:

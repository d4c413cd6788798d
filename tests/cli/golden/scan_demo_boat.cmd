scan --port sim:

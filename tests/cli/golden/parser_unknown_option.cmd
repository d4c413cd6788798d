scan --port sim: --bogus

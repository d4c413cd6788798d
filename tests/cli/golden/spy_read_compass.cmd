spy read --port sim: --node 61

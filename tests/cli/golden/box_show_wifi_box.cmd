box show --port sim: --node 27

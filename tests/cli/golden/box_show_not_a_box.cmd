box show --port sim: --node 58

box show --port sim: --node 48

box show --port sim: --node 50

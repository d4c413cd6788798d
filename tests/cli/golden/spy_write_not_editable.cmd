spy write --port sim: --node 58 __TP_ON 3

spy read --port sim: --node 3 Contraste

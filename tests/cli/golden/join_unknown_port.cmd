join --port COM1

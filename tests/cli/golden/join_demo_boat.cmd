join --port sim: --seconds 1 --talker 58=0x03E8 --talker 150=42

box set --port sim: --node 27 ssid abc

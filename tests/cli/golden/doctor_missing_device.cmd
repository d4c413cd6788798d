doctor --port /dev/ttyNOPE

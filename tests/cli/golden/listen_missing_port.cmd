listen --port /dev/no-such-port --seconds 1

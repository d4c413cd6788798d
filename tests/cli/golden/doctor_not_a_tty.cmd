doctor --port /dev/null

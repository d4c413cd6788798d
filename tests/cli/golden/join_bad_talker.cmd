join --talker 20=1

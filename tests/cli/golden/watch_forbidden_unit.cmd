watch --port sim: --fast --unit Noeuds 61

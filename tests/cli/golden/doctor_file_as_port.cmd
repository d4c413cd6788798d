doctor --port @SOURCE_DIR@/README.md

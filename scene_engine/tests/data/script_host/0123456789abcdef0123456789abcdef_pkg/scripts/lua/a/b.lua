return "P/lua/a/b"

return "P/lua/a/c"

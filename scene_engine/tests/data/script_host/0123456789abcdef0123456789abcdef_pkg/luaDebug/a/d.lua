return "luaDebug/a/d"

-- Returns two values to whoever includes it.
includedCount = (includedCount or 0) + 1
return "first", 2

return "P/a/b"

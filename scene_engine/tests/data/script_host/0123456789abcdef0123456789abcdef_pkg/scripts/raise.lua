raisedOnce = true
error("raised in include")

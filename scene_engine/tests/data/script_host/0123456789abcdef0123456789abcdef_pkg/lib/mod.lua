return { value = "mod" }

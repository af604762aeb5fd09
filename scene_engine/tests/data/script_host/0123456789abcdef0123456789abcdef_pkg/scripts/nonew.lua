return { nonew = { value = 1 } }

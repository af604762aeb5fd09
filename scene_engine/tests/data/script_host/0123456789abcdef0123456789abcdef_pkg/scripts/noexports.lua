return { other = {} }

return "util:" .. tostring(select("#", ...))

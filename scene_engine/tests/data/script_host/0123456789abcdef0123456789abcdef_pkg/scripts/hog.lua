local hog = {}
hog.__index = hog
function hog.new() return setmetatable({}, hog) end
function hog:onUpdate()
    local keep = {}
    for i = 1, 100000 do keep[i] = string.rep('x', 1048576) .. i end
    return #keep
end
return { hog = hog }

-- A script class as packages write them: the exports table's field named
-- after the file is the class, and new(true) makes the instance.
local main = {}
main.__index = main
loadCount = (loadCount or 0) + 1

function main.new(construct)
    newCount = (newCount or 0) + 1
    local self = setmetatable({}, main)
    self.folder = foloerPath
    self.value = 5
    return self
end

-- The arguments after self, as text ("n:a,b,...").
function main:echo(...)
    local n = select('#', ...)
    local parts = {}
    for i = 1, n do parts[i] = tostring((select(i, ...))) end
    return n .. ':' .. table.concat(parts, ',')
end

function main:add(a, b) return a + b end
function main:fail() error('boom') end
function main:useUtil() return includeRelativePath('util') end
function main:run(code) return assert(loadstring(code))() end

return { main = main }

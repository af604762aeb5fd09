local looper = {}
looper.__index = looper
function looper.new() return setmetatable({}, looper) end
function looper:onUpdate(dt, t)
    looperRuns = (looperRuns or 0) + 1
    while true do end
end
return { looper = looper }

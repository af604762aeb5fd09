local counter = {}
counter.__index = counter
function counter.new() return setmetatable({ frames = 0 }, counter) end
function counter:onUpdate(dt, t)
    self.frames = self.frames + 1
    return self.frames
end
return { counter = counter }

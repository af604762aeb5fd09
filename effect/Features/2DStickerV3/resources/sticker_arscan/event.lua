-- The effect hears every frame's scan; it reports a target when it first
-- finds it and when it loses it, with its top-left corner (a fraction of the
-- frame).
local found = {}
EventHandles = {
    handleARScanEvent = function(self, info)
        local now = {}
        for i = 0, info:getCount() - 1 do
            local name = info:getName(i)
            now[name] = true
            if not found[name] then
                Calvorine.LOG_LEVEL(8, string.format("sticker_arscan: found %s at (%.4f, %.4f)", name,
                                                     info:getValue(i, 0), info:getValue(i, 1)))
            end
        end
        for name in pairs(found) do
            if not now[name] then Calvorine.LOG_LEVEL(8, "sticker_arscan: lost " .. name) end
        end
        found = now
    end,
}

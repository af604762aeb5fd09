-- The sticker_v3 demo: every clip plays from the start; the banner pauses for
-- a second every four seconds, and the shared texture clip leans its top
-- right corner in and out through a script quad.
local elapsed = 0

EventHandles = {
    onStart = function(self)
        local s = Calvorine.castSticker2DV3Feature(self)
        if s == nil then return end
        s:playClip("screen", "banner", 0, 0)
        s:playClip("screen", "shared", 0, 0)
        s:playClip("face", "mask", 0, 0)
        s:playClip("hands", "ribbon", 0, 0)
    end,

    onUpdate = function(self, t)
        local s = Calvorine.castSticker2DV3Feature(self)
        if s == nil then return end
        elapsed = elapsed + (t or 0)
        local phase = elapsed % 4
        s:resumeClip("screen", "banner", phase < 3)
        if phase < 2 then
            s:setVertices("screen", "shared", 1, 1 - phase * 0.1, 0)
        else
            s:unsetVertices("screen", "shared")
        end
    end,
}

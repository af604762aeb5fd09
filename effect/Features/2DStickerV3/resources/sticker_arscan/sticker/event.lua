-- Clips show only once played: the cover plays from the start, looping.
EventHandles = {
    onStart = function(self)
        local s = Calvorine.castSticker2DV3Feature(self)
        if s == nil then return end
        s:playClip("poster", "cover", 0, 0)
    end,
}

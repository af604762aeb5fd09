-- Shows the caption from the first frame on.
EventHandles = {
    onStart = function(self)
        local s = Calvorine.castSticker2DV3Feature(self)
        if s ~= nil then s:playClip("screen", "caption", 0, 0) end
    end,
}

-- Shows the inset texture in the top left corner of the frame.
EventHandles = {
    onStart = function(self)
        local s = Calvorine.castSticker2DV3Feature(self)
        if s ~= nil then s:playClip("screen", "inset", 0, 0) end
    end,
}

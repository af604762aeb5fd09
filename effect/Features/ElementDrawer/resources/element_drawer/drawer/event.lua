-- Draws one line, 0.1 frame widths either side of the middle row.
EventHandles = {
    onStart = function(self)
        local d = Calvorine.castElementDrawerFeature(self)
        if d == nil then return end
        d:addLine("middle", 0.1, 0, 0)
        d:setLinePoint("middle", 0.1, 0.5, 0)
        d:setLinePoint("middle", 0.9, 0.5, 1)
        d:setColor(1.0, 0.25, 0.0, 1.0)
        d:formLines()
    end,
}

-- Logs the drum actions of each frame once the player stands in place.
EventHandles = {
    onUpdate = function(self, t)
        local drum = Calvorine.castInstrumentFeature(self)
        if drum == nil or not drum:checkInstrumentPositionReady() then return end
        for i = 0, drum:getInstrumentActionLen() - 1 do
            print("drum action " .. drum:getInstrumentActionIdByIndex(i))
        end
    end,
}

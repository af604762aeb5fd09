-- Reports what the face-part beauty feature tells the effect: the raw
-- scores every frame, and the part it settled on once the faces were steady.
local parts = {"brow", "eye", "nose", "mouth", "chin"}

local function partName(index)
  return parts[index + 1] or "none"
end

EventHandles = {
  handleFaceFivePartEvent = function(self, mode, first, second, reset)
    Calvorine.LOG_LEVEL(6, "facepartbeauty scores mode " .. mode .. " reset " .. reset)
  end,
  handleOneFaceSimilarEvent = function(self, part, score)
    Calvorine.LOG_LEVEL(6, string.format("facepartbeauty one face: %s %d", partName(part), score))
  end,
  handleTwoFaceSimilarEvent = function(self, similarity, part, tens, units)
    Calvorine.LOG_LEVEL(6, string.format("facepartbeauty two faces: %d%% alike, %s %d", similarity,
                                         partName(part), tens * 10 + units))
  end,
}

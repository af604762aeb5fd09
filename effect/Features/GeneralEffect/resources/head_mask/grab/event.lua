-- The grab feature asks for the first head's mask on every frame; the frame
-- grab keeps it in the render cache as the record "head_mask".
EventHandles = {
    executeBy = "feature",
    onUpdate = function(self, t)
        Calvorine.castGeneralEffectFeature(self):pushCommandGrabSegMaskInfo("head_mask", "headSeg", 0)
    end,
}

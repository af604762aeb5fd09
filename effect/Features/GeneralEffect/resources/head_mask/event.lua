-- The effect reads the head's mask record through a hook of its own and
-- reports when a head appears or goes, with the mask's bounding box (a
-- fraction of the mask) and its size.
local hook = nil
local seen = false
EventHandles = {
    onUpdate = function(self, t)
        if hook == nil then
            hook = Calvorine.castHookFilter(self:addBaseFeature("head_mask_hook", true, true):getRenderProtocol())
            if hook == nil then return end
        end
        local info = hook:getSegMaskInfo("head_mask")
        if info ~= nil and not seen then
            local r = info.rect
            local texture = info:getTexture()
            Calvorine.LOG_LEVEL(8, string.format("head_mask: head found, mask box %.3f %.3f %.3f %.3f of %dx%d",
                                                 r[1], r[2], r[3], r[4], texture:getWidth(), texture:getHeight()))
        elseif info == nil and seen then
            Calvorine.LOG_LEVEL(8, "head_mask: head gone")
        end
        seen = info ~= nil
    end,
}

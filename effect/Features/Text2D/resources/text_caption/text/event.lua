-- Renders the caption into the render cache once; the sticker shows it.
local done = false

local function render(self)
    if done then return end
    local style = Calvorine.VQETextLayoutParam()
    style.familyName = "DejaVu Sans"
    style.fontSize = 48
    style.textColor = 0xffd020ff
    style.lineWidth = 256
    style.textAlign = 2
    done = self:generateBitmapUTF8("text_caption", "Calvorine", style, 1)
end

EventHandles = {
    onStart = function(self) render(self) end,
    onUpdate = function(self, t) render(self) end,
}

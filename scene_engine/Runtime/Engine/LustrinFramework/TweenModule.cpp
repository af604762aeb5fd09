#include "scene_engine/Runtime/Engine/LustrinFramework/TweenSystem.h"

namespace LustrinEngine {

// The tween module, loaded by every scene's TweenSystem into the script host.
const char* TweenSystem::moduleText() {
    return R"LUA(-- Property animation for scripts.  One instance per scene: the TweenSystem
-- loads this text as the script "TweenSystem", and scripts reach the instance
-- as the scene's tween object.  The system is switched off while no tween runs.
local TweenSystem = {}
TweenSystem.__index = TweenSystem

local easingNames = {
    "linear", "quadIn", "quadOut", "quadInOut", "quadOutIn",
}
for _, family in ipairs({ "Cubic", "Quartic", "Quintic", "Sin", "Exponentital", "Circular", "Elastic",
                          "Overshoot", "Bounce" }) do
    for _, kind in ipairs({ "In", "Out", "InOut", "OutIn" }) do
        easingNames[#easingNames + 1] = family .. kind
    end
end
easingNames[#easingNames + 1] = "Floor"
easingNames[#easingNames + 1] = "Ceil"

-- Looked up when a tween is made, so the host's table may be filled late.
TweenSystem.easing = setmetatable({}, {
    __index = function(_, name)
        for _, known in ipairs(easingNames) do
            if known == name then
                local ease = Quor and Quor.Ease
                return ease and ease[name] or nil
            end
        end
        return nil
    end,
})
TweenSystem.easingNames = easingNames

local function resolveEasing(easing)
    if type(easing) == "function" then return easing end
    local found = TweenSystem.easing[easing]
    if found == nil then
        error("The easing function name '" .. tostring(easing) .. "' is invalid", 3)
    end
    return found
end

function TweenSystem.new(construct, ...)
    local self = setmetatable({}, TweenSystem)
    self.tweens = {}
    self.system = nil
    if construct and self.constructor then self:constructor(...) end
    return self
end

function TweenSystem:constructor() end

function TweenSystem:onStart(sys)
    local scene = sys and sys.scene or self.scene
    if scene then self.system = scene:getSystem("TweenSystem") end
end

function TweenSystem:onUpdate(sys, deltaTime)
    for i = #self.tweens, 1, -1 do
        if self.tweens[i].remove then table.remove(self.tweens, i) end
    end
    if #self.tweens == 0 and self.system then self.system:setEnable(false) end
    local running = {}
    for i = 1, #self.tweens do running[i] = self.tweens[i] end
    for _, tween in ipairs(running) do
        if tween.selfUpdate then tween:update(deltaTime) end
    end
end

local Tween = {}
Tween.__index = Tween
TweenSystem.Tween = Tween

local function makeTween(self, direction, target, property, duration, easing, handle, delay_time, updateHandle,
                         selfUpdate, fromValues)
    local tween = setmetatable({}, Tween)
    tween.easing = resolveEasing(easing)
    tween.target = target
    tween.property = property
    tween.duration = duration
    tween.handle = handle
    tween.delay_time = delay_time or 0
    tween.updateHandle = updateHandle
    tween.clock = -tween.delay_time
    tween.play = true
    tween.remove = false
    tween.direction = direction
    tween.selfUpdate = selfUpdate == nil and true or selfUpdate
    tween.old_property, tween.var, tween.prop_name = {}, {}, {}
    for key, _ in pairs(property) do
        local parts = Quor.split(key, ".")
        local object = target
        for i = 1, #parts - 1 do object = object[parts[i]] end
        local last = parts[#parts]
        tween.var[key] = object
        tween.prop_name[key] = last
        if fromValues then
            tween.old_property[key] = fromValues[key]
        else
            local current = object[last]
            if type(current) == "number" then
                tween.old_property[key] = current
            else
                tween.old_property[key] = current:copy()
            end
        end
    end
    self.tweens[#self.tweens + 1] = tween
    if self.system then self.system:setEnable(true) end
    return tween
end

function TweenSystem:from(target, property, duration, easing, handle, delay_time, updateHandle, selfUpdate)
    return makeTween(self, "from", target, property, duration, easing, handle, delay_time, updateHandle, selfUpdate)
end

function TweenSystem:to(target, property, duration, easing, handle, delay_time, updateHandle, selfUpdate)
    return makeTween(self, "to", target, property, duration, easing, handle, delay_time, updateHandle, selfUpdate)
end

function TweenSystem:fromTo(target, from_property, to_property, duration, easing, handle, delay_time, updateHandle,
                            selfUpdate)
    return makeTween(self, "to", target, to_property, duration, easing, handle, delay_time, updateHandle, selfUpdate,
                     from_property)
end

function TweenSystem:clearAll() self.tweens = {} end

function TweenSystem:clearTween(tween)
    for i = #self.tweens, 1, -1 do
        if self.tweens[i] == tween then
            table.remove(self.tweens, i)
            return
        end
    end
end

function Tween:set(clock)
    self.clock = clock
    local time
    local ended = false
    if clock < 0 then
        time = 0
    elseif clock >= self.duration then
        self.clock = self.duration
        time = self.duration
        self.play = false
        ended = true
    else
        time = clock
    end
    for key, value in pairs(self.property) do
        local old = self.old_property[key]
        local result
        if self.direction == "from" then
            result = self.easing(time, value, old - value, self.duration)
        else
            result = self.easing(time, old, value - old, self.duration)
        end
        self.var[key][self.prop_name[key]] = result
        if self.updateHandle then self.updateHandle(self.prop_name[key], result) end
    end
    if ended and self.handle then self.handle() end
end

function Tween:update(deltaTime)
    if self.play then self:set(self.clock + deltaTime) end
end

function Tween:reset() self:set(0) end
function Tween:clear() self.remove = true end
function Tween:pause() self.play = false end
function Tween:resume() self.play = true end

return { TweenSystem = TweenSystem }
)LUA";
}

}  // namespace LustrinEngine

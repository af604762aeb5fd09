-- Fixture package script: records every call with its arguments in the global
-- list `calls` as "Class|handler|arg|arg...".
local included = { Calvorine.include(foloerPath .. "scripts/two.lua") }
packageFolder = foloerPath
includedAtLoad = table.concat(included, ",")

local function record(self, name, ...)
    local parts = { tostring(self):match("^%S+"), name }
    for i = 1, select("#", ...) do
        parts[#parts + 1] = tostring((select(i, ...)))
    end
    calls = calls or {}
    calls[#calls + 1] = table.concat(parts, "|")
end

local names = {
    "handleFaceActionEvent", "handleHandGestureEvent", "handleHandDistanceEvent", "handleHandSeqActionEvent",
    "handleAnimationEvent", "handleTimerEvent", "handleFeatureEvent", "handleEffectEvent",
    "handleFaceAttributeEvent", "handleFaceAgeEvent", "handleAudioEvent", "handleClientMsgEvent",
    "handleActionDetectStaticEvent", "handleActionDetectSequenceEvent", "handleRecodeVedioEvent",
    "handleCaptureEvent", "handleMergeEndEvent", "handleFacePetActionDetectEvent",
    "handleComposerUpdateNodeEvent", "handleLicensePlateDetectEvent", "handleSnapshotDetectEvent",
    "handleCarDetectEvent", "handleTransitionUpdateEvent", "handleDisplayMetricEvent", "handle3DDrawEvent",
    "handleMemojiEvent", "handleMemojiResultEvent", "handleRCValueChangedEvent", "handleMusicMetadataEvent",
    "handleUpdate", "handleInputText", "setKeyboardHide", "onStart", "onDestroy", "onEarlyUpdate", "onUpdate",
    "onRenderFinished",
}

local handles = { touches = 0 }
for _, name in ipairs(names) do
    handles[name] = function(self, ...) record(self, name, ...) end
end

-- Counts in an upvalue of this load: every object that loads the script has its own.
function handles.handleTouchEvent(self, code, x, y)
    handles.touches = handles.touches + 1
    record(self, "handleTouchEvent", code, x, y, handles.touches)
    return touchResult
end

-- Starts two timers when asked to.
function handles.onStart(self)
    record(self, "onStart")
    if startTimers then
        self:addTimer(7, Calvorine.VQE_TIMER_EVENT_ONCE, 100)
        self:addTimer(8, Calvorine.VQE_TIMER_EVENT_CIRCLE, 50)
    end
end

EventHandles = handles

-- Effect fixture script: records every callback with its arguments in the
-- global list `calls` as "handler|arg|arg...".
local function record(name, ...)
    local parts = { name }
    for i = 1, select("#", ...) do
        parts[#parts + 1] = tostring((select(i, ...)))
    end
    calls = calls or {}
    calls[#calls + 1] = table.concat(parts, "|")
end

local names = {
    "onStart", "handleBeforeRender", "handleDeviceOrientationEvent", "handleDeviceOrientedChangedEvent",
    "handleAudioRecognizeEvent", "handleAudioRecognizeWordEvent", "handleOneFaceSimilarEvent",
    "handleTwoFaceSimilarEvent", "handleAudioRudoAedEvent", "handleAudioVolumeEvent", "handleAudioOnsetEvent",
    "handleAudioToneEvent", "handleAudioBeatsEvent", "handleReadyEvent", "handleHandFollowEvent",
    "handleTouchEvent", "handleEffectEvent",
}

EventHandles = {}
for _, name in ipairs(names) do
    EventHandles[name] = function(self, ...) record(name, ...) end
end
EventHandles.handleHistogramEvent = function(self, key, info)
    record("handleHistogramEvent", key, info:getCount(), info:getValue(0), info:getValue(255), info:getValue(256))
end
EventHandles.handleAudioSpectrumEvent = function(self, info)
    record("handleAudioSpectrumEvent", info:getCount(), info:getValue(0), info:getValue(info:getCount() - 1),
           info:getValue(info:getCount()))
end
EventHandles.handleARScanEvent = function(self, info)
    local parts = { info:getCount() }
    for i = 0, info:getCount() do
        parts[#parts + 1] = info:getName(i) .. ":" .. info:getValue(i, 0) .. "," .. info:getValue(i, 3) .. ":" ..
                            info:getStatus(i)
    end
    record("handleARScanEvent", unpack(parts))
end
EventHandles.handleCaptureEvent = function(self)
    local feature = self:addBaseFeature("hooked_tag", true, true)
    record("handleCaptureEvent", feature ~= nil)
end

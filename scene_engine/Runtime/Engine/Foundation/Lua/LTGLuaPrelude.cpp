// The script text every engine interpreter runs at the end of its binding:
// the error handler of host calls, the easing functions of tweens, a string
// splitter and the compute pipeline constructors.
#include "scene_engine/Runtime/Engine/Foundation/Lua/LTGLuaInternal.h"

namespace LustrinEngine {

const char* luaPreludeText() {
    return R"LUA(
-- The message handler of every host call.  debug.traceback is kept here:
-- the sandbox takes the debug library away afterwards.
local traceback = debug.traceback
local log = Quor.LOGS
function __G__TRACKBACK__(msg)
    msg = traceback(msg, 3)
    log("LTGLuaDebug", tostring(msg))
    local panda = rawget(_G, "LuaPanda")
    local stopped = false
    if type(panda) == "table" and type(panda.BP) == "function" then
        local ok, answer = pcall(panda.BP)
        stopped = ok and answer == true
    end
    if not stopped then log("LTGLuaDebug", "lua panda error") end
    return msg
end

os.execute = function() end

-- Easing functions (t, b, c, d): time, start value, change, duration; each
-- gives b + c * f(t / d) through linearFunc.
local sin, cos, sqrt, exp, pi = math.sin, math.cos, math.sqrt, math.exp, math.pi
local Ease = {}
local function linearFunc(t, ratio, init) return ratio * t + init end
Ease.linearFunc = linearFunc
local function ease(f)
    return function(t, b, c, d) return linearFunc(f(t / d), c, b) end
end
local function bounceOut(u)
    if u < 0.36363636363636365 then return 7.5625 * u * u end
    if u < 0.7272727272727273 then u = u - 0.5454545454545454; return 7.5625 * u * u + 0.75 end
    if u < 0.9090909090909091 then u = u - 0.8181818181818182; return 7.5625 * u * u + 0.9375 end
    u = u - 0.9545454545454546
    return 7.5625 * u * u + 0.984375
end
local function ends(f)
    return function(u)
        if u == 0 then return 0 end
        if u == 1 then return 1 end
        return f(u)
    end
end
local curves = {
    linear = function(u) return u end,
    quadIn = function(u) return u * u end,
    quadOut = function(u) return u * (2 - u) end,
    quadInOut = function(u)
        if u < 0.5 then return 2 * u * u end
        return 1 - 2 * (1 - u) * (1 - u)
    end,
    quadOutIn = function(u)
        if u < 0.5 then local v = 2 * u; return v * (2 - v) / 2 end
        local v = 2 * u - 1
        return 0.5 + v * v / 2
    end,
    Floor = function(u) if u < 0.99999 then return 0 end return 1 end,
    Ceil = function(u) if u > 0.00001 then return 1 end return 0 end,
    CubicIn = function(u) return u ^ 3 end,
    CubicOut = function(u) return (u - 1) ^ 3 + 1 end,
    CubicInOut = function(u)
        if u < 0.5 then return 4 * u ^ 3 end
        return ((2 * u - 2) ^ 3 + 2) / 2
    end,
    CubicOutIn = function(u) return ((2 * u - 1) ^ 3 + 1) / 2 end,
    QuarticIn = function(u) return u ^ 4 end,
    QuarticOut = function(u) return 1 - (u - 1) ^ 4 end,
    QuarticInOut = function(u)
        if u < 0.5 then return 8 * u ^ 4 end
        return -((2 * u - 2) ^ 4 - 2) / 2
    end,
    QuarticOutIn = function(u)
        local v = 2 * u - 1
        if v < 0 then return (1 - v ^ 4) / 2 end
        return (v ^ 4 + 1) / 2
    end,
    QuinticIn = function(u) return u ^ 5 end,
    QuinticOut = function(u) return (u - 1) ^ 5 + 1 end,
    QuinticInOut = function(u)
        if u < 0.5 then return 16 * u ^ 5 end
        return ((2 * u - 2) ^ 5 + 2) / 2
    end,
    QuinticOutIn = function(u) return ((2 * u - 1) ^ 5 + 1) / 2 end,
    SinIn = function(u) return 1 - cos(u * pi / 2) end,
    SinOut = function(u) return sin(u * pi / 2) end,
    SinInOut = function(u) return (1 - cos(pi * u)) / 2 end,
    SinOutIn = function(u)
        if u < 0.5 then return sin(pi * u) / 2 end
        return 1 - cos((pi / 2) * (2 * u - 1)) / 2
    end,
    ExponentitalIn = function(u) if u == 0 then return 0 end return exp(10 * (u - 1)) end,
    ExponentitalOut = function(u) if u == 1 then return 1 end return 1 - exp(-10 * u) end,
    ExponentitalInOut = ends(function(u)
        if u < 0.5 then return exp(10 * (2 * u - 1)) / 2 end
        return 1 - exp(10 * (1 - 2 * u)) / 2
    end),
    ExponentitalOutIn = ends(function(u)
        if u < 0.5 then return 0.5 - exp(-20 * u) / 2 end
        return 0.5 + exp(20 * (u - 1)) / 2
    end),
    CircularIn = function(u) return 1 - sqrt(1 - u * u) end,
    CircularOut = function(u) return sqrt(1 - (u - 1) * (u - 1)) end,
    CircularInOut = function(u)
        if u < 0.5 then return (1 - sqrt(1 - (2 * u) ^ 2)) / 2 end
        return (1 + sqrt(1 - (2 * u - 2) ^ 2)) / 2
    end,
    CircularOutIn = function(u)
        local v = 2 * u - 1
        if v < 0 then return sqrt(1 - v * v) / 2 end
        return (2 - sqrt(1 - v * v)) / 2
    end,
    ElasticIn = ends(function(u) return -exp(10 * (u - 1)) * sin((u - 1 - 0.075) * 2 * pi / 0.3) end),
    ElasticOut = ends(function(u) return exp(-10 * u) * sin((u - 0.075) * 2 * pi / 0.3) + 1 end),
    ElasticInOut = ends(function(u)
        local v = 2 * u - 1
        if v < 0 then return -exp(10 * v) * sin((v - 0.1125) * 2 * pi / 0.45) / 2 end
        return exp(-10 * v) * sin((v - 0.1125) * 2 * pi / 0.45) / 2 + 1
    end),
    ElasticOutIn = ends(function(u)
        local w = 2 * u
        if w < 1 then return exp(-10 * w) * sin((w - 0.1125) * 2 * pi / 0.45) / 2 + 0.5 end
        return exp(10 * (w - 2)) * sin((w - 0.1125) * 2 * pi / 0.45) / 2 + 0.5
    end),
    OvershootIn = function(u) return u * u * (2.70158 * u - 1.70158) end,
    OvershootOut = function(u)
        local v = u - 1
        return v * v * (2.70158 * v + 1.70158) + 1
    end,
    OvershootInOut = function(u)
        local w = 2 * u
        if w < 1 then return w * w * (3.5949095 * w - 2.5949095) / 2 end
        w = w - 2
        return (w * w * (3.5949095 * w + 2.5949095) + 2) / 2
    end,
    OvershootOutIn = function(u)
        local v = 2 * u - 1
        if v < 0 then return (v * v * (3.5949095 * v + 2.5949095) + 1) / 2 end
        return (v * v * (3.5949095 * v - 2.5949095) + 1) / 2
    end,
    BounceOut = bounceOut,
    BounceIn = function(u) return 1 - bounceOut(1 - u) end,
    BounceInOut = function(u)
        if u < 0.5 then return (1 - bounceOut(1 - 2 * u)) / 2 end
        return bounceOut(2 * u - 1) / 2 + 0.5
    end,
    BounceOutIn = function(u)
        if u < 0.1818181818 then return 15.125 * u * u end
        if u < 0.3636363636 then return 1.5 + (15.125 * u - 8.250000001) * u end
        if u < 0.4545454546 then return 3.0 + (15.125 * u - 12.375) * u end
        if u < 0.5 then return 3.9375 + (15.125 * u - 14.4375) * u end
        if u <= 0.5454545455 then return -3.625000004 + (15.81250001 - 15.125 * u) * u end
        if u <= 0.6363636365 then return -4.75 + (17.875 - 15.125 * u) * u end
        if u <= 0.8181818180 then return -7.374999995 + (21.99999999 - 15.125 * u) * u end
        return -14.125 + (30.25 - 15.125 * u) * u
    end,
}
for name, f in pairs(curves) do Ease[name] = ease(f) end
Quor.Ease = Ease

-- The maximal runs of s that hold no character of the set p.
function Quor.split(s, p)
    local out = {}
    for part in string.gmatch(s, "[^" .. p .. "]+") do out[#out + 1] = part end
    return out
end

-- A compute pipeline compiled from source, or nil.
function Quor.ComputePipeline(src)
    local class = Quor.LTGComputePipeline
    if class == nil then return nil end
    local pipeline = class.new()
    if pipeline ~= nil and pipeline:compile(src) then return pipeline end
    return nil
end

-- An entity that runs a compute pipeline compiled from source, or nil.
function Quor.ComputeShader(src)
    local pipeline = Quor.ComputePipeline(src)
    if pipeline == nil then return nil end
    return pipeline:newEntity()
end
)LUA";
}

}  // namespace LustrinEngine

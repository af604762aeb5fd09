#pragma once
// The tween module's behaviour as script cases over `inst` (a started module
// instance), `sys` (the module's view of the scene), `system` (the
// switchable system) and `module_exports` (the module's exports), so the same
// table runs in a bare state and under the real script host.

namespace calv_testing {

struct TweenCase {
    const char* name;
    const char* script;
};

inline const TweenCase kTweenCases[] = {
    {"to reaches half at 1 s and the end from 2 s on",
     "local t = { x = 0 }\n"
     "local tw = inst:to(t, { x = 10 }, 2, 'linear', nil, 0)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 5, t.x)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 10, t.x)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 10, t.x); assert(tw.play == false)\n"},
    {"a dotted key walks into its member",
     "local t = { localPosition = { x = 0 } }\n"
     "inst:to(t, { ['localPosition.x'] = 4 }, 2, 'linear')\n"
     "inst:onUpdate(sys, 1); assert(t.localPosition.x == 2, t.localPosition.x)\n"},
    {"a delay keeps the start value",
     "local t = { x = 0 }\n"
     "inst:to(t, { x = 10 }, 2, 'linear', nil, 0.5)\n"
     "inst:onUpdate(sys, 0.25); assert(t.x == 0)\n"
     "inst:onUpdate(sys, 0.25); assert(t.x == 0)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 5, t.x)\n"},
    {"the end handle runs once",
     "local t = { x = 0 }; local n = 0\n"
     "inst:to(t, { x = 1 }, 1, 'linear', function() n = n + 1 end)\n"
     "for i = 1, 4 do inst:onUpdate(sys, 0.6) end\n"
     "assert(n == 1, n); assert(t.x == 1)\n"},
    {"from returns to the captured value",
     "local t = { x = 3 }\n"
     "inst:from(t, { x = 10 }, 2, 'linear')\n"
     "inst:onUpdate(sys, 0); assert(t.x == 10, t.x)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 6.5, t.x)\n"
     "inst:onUpdate(sys, 1); assert(t.x == 3, t.x)\n"},
    {"fromTo starts from the given values",
     "local t = { x = 100 }\n"
     "inst:fromTo(t, { x = 2 }, { x = 4 }, 2, 'linear')\n"
     "inst:onUpdate(sys, 1); assert(t.x == 3, t.x)\n"},
    {"the update handle sees each step",
     "local t = { x = 0 }; local seen = {}\n"
     "inst:to(t, { x = 2 }, 2, 'linear', nil, 0, function(name, v) seen[#seen + 1] = name .. '=' .. v end)\n"
     "inst:onUpdate(sys, 1)\n"
     "assert(seen[1] == 'x=1', seen[1])\n"},
    {"the system is off after the last clear and on with a new tween",
     "local tw = inst:to({ x = 0 }, { x = 1 }, 1, 'linear')\n"
     "assert(system.enabled)\n"
     "tw:clear(); inst:onUpdate(sys, 0.1)\n"
     "assert(system.enabled == false); assert(#inst.tweens == 0)\n"
     "inst:to({ x = 0 }, { x = 1 }, 1, 'linear')\n"
     "assert(system.enabled == true)\n"},
    {"pause, resume, reset, clearTween and clearAll",
     "local t = { x = 0 }\n"
     "local tw = inst:to(t, { x = 10 }, 2, 'linear')\n"
     "tw:pause(); inst:onUpdate(sys, 1); assert(t.x == 0)\n"
     "tw:resume(); inst:onUpdate(sys, 1); assert(t.x == 5)\n"
     "tw:reset(); assert(t.x == 0)\n"
     "local other = inst:to({ x = 0 }, { x = 1 }, 1, 'linear')\n"
     "inst:clearTween(tw); assert(#inst.tweens == 1 and inst.tweens[1] == other)\n"
     "inst:clearAll(); assert(#inst.tweens == 0)\n"},
    {"a value that is not a number is captured through copy",
     "local v = { n = 7, copy = function(self) return { n = self.n } end }\n"
     "local tw = inst:to({ v = v }, { v = 0 }, 1, 'linear')\n"
     "assert(tw.old_property.v ~= v and tw.old_property.v.n == 7)\n"},
    {"an unknown easing raises its text",
     "local ok, err = pcall(inst.to, inst, { x = 0 }, { x = 1 }, 1, 'wobble')\n"
     "assert(not ok)\n"
     "assert(string.find(err, \"The easing function name 'wobble' is invalid\", 1, true), err)\n"},
    {"the easing table knows the 43 names",
     "local names = module_exports.TweenSystem.easingNames\n"
     "assert(#names == 43, #names)\n"
     "assert(names[1] == 'linear' and names[6] == 'CubicIn' and names[43] == 'Ceil')\n"
     "local seen = {}\n"
     "for _, n in ipairs(names) do assert(not seen[n], n); seen[n] = true end\n"
     "assert(seen.ExponentitalOutIn and seen.BounceInOut and seen.Floor)\n"},
};

}  // namespace calv_testing

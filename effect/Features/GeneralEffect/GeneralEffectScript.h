#pragma once
// Script classes of the general effect's filters and records in the
// "Calvorine" module: HookFilter, SegMaskInfo, ContourInfo and
// ContourInfoVector.  Registered once, before the first state opens the module.

namespace VQE {

void registerGeneralEffectScriptClasses();

}  // namespace VQE

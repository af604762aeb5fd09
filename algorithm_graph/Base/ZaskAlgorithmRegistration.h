#pragma once
// One-time registration of the algorithm classes and the merge of the
// deprecated node-type names into ZaskAlgorithmTypeMap.
//
// Called (after initAlgorithmMetaData) by every platform construction; only
// the first call has an effect, concurrent callers wait for it.

namespace Zask {

void initAlgorithmRegister();
void initAlgorithmRegisterInternal();

}  // namespace Zask

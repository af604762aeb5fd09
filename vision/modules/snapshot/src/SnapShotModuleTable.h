#pragma once
// Publishes the snapshot judge's functions in the vision module registry.

namespace vorpa {

void RegisterSnapShotModule();

}  // namespace vorpa

#pragma once
// Publishes the head fitting module's functions in the vision module registry.

namespace vorpa {

void RegisterHead3dModule();

}  // namespace vorpa

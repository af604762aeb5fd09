#pragma once
// Publishes the foot module's functions in the vision module registry.

namespace vorpa {

void RegisterFootModule();

}  // namespace vorpa

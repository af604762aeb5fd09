#pragma once
// Publishes the teeth module's functions in the vision module registry.

namespace vorpa {

void RegisterTeethModule();

}  // namespace vorpa

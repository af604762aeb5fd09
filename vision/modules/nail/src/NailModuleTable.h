#pragma once
// Publishes the nail module's functions in the vision module registry.

namespace vorpa {

void RegisterNailModule();

}  // namespace vorpa

#pragma once
// Publishes the face fitting module's functions in the vision module registry.

namespace vorpa {

void RegisterFaceFittingModule();

}  // namespace vorpa

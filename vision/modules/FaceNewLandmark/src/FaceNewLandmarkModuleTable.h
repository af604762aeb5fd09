#pragma once
// Publishes the face outline module's functions in the vision module registry.

namespace vorpa {

void RegisterFaceNewLandmarkModule();

}  // namespace vorpa

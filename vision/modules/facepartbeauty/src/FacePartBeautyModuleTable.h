#pragma once
// Publishes the face-part beauty module's functions in the vision module
// registry.

namespace vorpa {

void RegisterFacePartBeautyModule();

}  // namespace vorpa

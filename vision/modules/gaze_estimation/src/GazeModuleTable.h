#pragma once
// Publishes the gaze module's functions in the vision module registry.

namespace vorpa {

void RegisterGazeModule();

}  // namespace vorpa

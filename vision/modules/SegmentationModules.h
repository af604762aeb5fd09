#pragma once
// Publishes the segmentation modules' C function tables (sky, hair, ...) in
// the module registry of vision/api, so the graph nodes reach the real
// modules.  Called once when the shared library loads; calling it again
// registers the same tables.
namespace vorpa {
void RegisterSegmentationModules();
}  // namespace vorpa

#pragma once
// Publishes the AR scan module's functions in the vision module registry.

namespace vorpa {

void RegisterArScanModule();

}  // namespace vorpa

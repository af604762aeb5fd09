#pragma once
// The scene-engine log level that goes with each public log level (a smaller
// engine level is more severe): 0..2 -> 60 (everything), 3 -> 50, 4 -> 40,
// 5 -> 30, 6 -> 20, 7 and 8 -> 10, above 8 -> 0 (nothing).

namespace VQE {

int engineLogLevelFor(int publicLevel);

}  // namespace VQE

#pragma once
// Publishes the portrait matting module's functions in the vision module
// registry, where the algorithm graph's matting node finds them.

namespace vorpa {

// Registers the table; calling it again changes nothing.
void RegisterPortraitMattingModule();

}  // namespace vorpa

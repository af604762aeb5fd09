#pragma once
// Marker types of the primitive records "LocalRef" and "ExternalRef", with
// which the binary serialiser tags references to objects of the same file
// and of another file.  The primitive records themselves are found through
// RTTIOf (RTTIOf.h).

namespace LustrinEngine {

struct LocalRef {};
struct ExternalRef {};

}  // namespace LustrinEngine

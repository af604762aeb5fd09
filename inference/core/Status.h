#pragma once

namespace brevalto {

// Result of layer operations and forward routines.
enum Status : int {
    kStatusSuccess = 0,
    kStatusNotSupported = 2,  // refused, or an element type the routine does not handle
    kStatusBlobNotFound = 3,  // a named input blob is not registered
};

}  // namespace brevalto

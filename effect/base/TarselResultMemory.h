#pragma once
// The heap parts of a scanned-code result handed to the app: the code array,
// every text and every point array.  They are made and released only here,
// so a count of live blocks shows a leak or a double release.

#include <cstddef>
#include <cstdint>

struct vqe_tarsel_detect_result_st;
struct algorithm_result_tarsel_st;

namespace VQE {

// Fills `out` from the codes of `result` (whose mutex the caller holds): the
// code count, the zoom factor, a new code array (also for no codes) and per
// code a new text and a new point array (null for no points).  False when an
// allocation failed: then nothing stays allocated and `out` holds no codes.
bool fillTarselResult(const algorithm_result_tarsel_st& result, vqe_tarsel_detect_result_st& out);

// Releases everything fillTarselResult allocated in `out`, then sets the
// pointers to null and the count to 0, so a second release does nothing.
void releaseTarselResult(vqe_tarsel_detect_result_st& out);

// Blocks made by fillTarselResult and not yet released (diagnostic).
int64_t tarselLiveBlocks();

}  // namespace VQE

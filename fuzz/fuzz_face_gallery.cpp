// Face recognition gallery data as the clustering module parses it, then one
// query against whatever was accepted.  The bytes are copied into a buffer of
// exactly their size so any read past the end is seen by the sanitizers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "vision/modules/faceclustering/src/FaceRecognition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<char> bytes(data, data + size);
    vorpa::faceclusting::FaceRecognition rec;
    if (rec.init_data(bytes.data(), static_cast<int>(bytes.size())) == 0 && rec.dimension() <= 4096) {
        std::vector<float> query(static_cast<size_t>(rec.dimension() > 0 ? rec.dimension() : 1), 0.5f);
        std::vector<int> ids;
        rec.match_batch(query.data(), 1, ids);
    }
    return 0;
}

#pragma once
#include <cstdint>

namespace vorpa {
namespace DBoW3 {

// One hit of a database query: a stored descriptor in the query
// descriptor's word, its template, its distance to the query descriptor and
// its keypoint position in the template picture.
struct query_result_instance {
    uint32_t entry_id = 0;
    float distance = 0;
    int32_t descriptor_index = 0;
    float x = 0;
    float y = 0;
};

}  // namespace DBoW3
}  // namespace vorpa

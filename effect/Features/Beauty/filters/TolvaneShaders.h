#pragma once
// Shader text of the Tolvane-profile beauty filters, assembled from the
// names each filter class uses for its varyings, samplers and uniforms.

#include <string>

namespace VQE {
namespace TolvaneShaders {

// Names of one filter class's small-grid programs.
struct Names {
    const char* coord;       // texture coordinate varying
    const char* shift;       // prefix of the four shift varyings (1..4 appended)
    const char* stepWidth;   // step uniforms of the blur passes
    const char* stepHeight;
};

// The small-grid vertex program: the coordinate and four varyings holding
// the coordinate minus (xy) and plus (zw) 1, 2, 3 and 4 steps.
std::string blurVertex(const Names& n);
// The nine-tap box of `sampler`'s rgb (x 0.1111), alpha 1.
std::string boxFragment(const Names& n, const char* sampler);
// The final pass's vertex program with the coordinate varying `coord`.
std::string finalVertex(const char* coord);
// The final program.  `varianceInAlpha`: the mean image's alpha holds the
// variance (one sampler), else a third sampler holds it per channel.
std::string finalFragment(bool varianceInAlpha);

}  // namespace TolvaneShaders
}  // namespace VQE

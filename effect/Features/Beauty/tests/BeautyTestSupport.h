#pragma once
// Shared support of the beauty drawing tests: the demo photo, frames made
// from it, and CPU references of the beauty shaders (the oracles).
//
// Images are calv_test::FloatImage (row 0 is texture y 0), sampled as GL
// samples them: linear filtering, clamp to edge.  References round to 8 bits
// as GL stores the result.

#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"

namespace beauty_test {

using calv_test::FloatImage;
using calv_test::Rgba;

// The demo photo that scripts/setup-deps puts into the cache
// ($CALV_CACHE_DIR, default ~/.cache/calvorine, then photos/astronaut.png).
std::string demoPhotoPath();

// The demo photo stretched over a w x h RGBA8 frame (row 0 first).  Adds a
// test failure naming the path when the photo is missing.
std::vector<unsigned char> demoFrame(int width, int height);

// The look-up of one colour in a 512 x 512 table of 8 x 8 tiles: the colour
// is clamped, blue picks one tile (no blending between tiles), red and green
// are sampled linearly inside it.
Rgba lookup8x8(const FloatImage& table, float r, float g, float b);

std::vector<unsigned char> toRgba8(const std::vector<Rgba>& pixels);

// The Nature filter's shader over the frame.
std::vector<unsigned char> natureReference(const FloatImage& frame, float smooth);
// The Normal filter's shader over the frame.
std::vector<unsigned char> normalReference(const FloatImage& frame, float smooth);
// The Beauty-12 "smooth" pass below smooth 0.01: mix(input, look-up, brighten).
std::vector<unsigned char> lookupMixReference(const FloatImage& frame, const FloatImage& table, float brighten);
// The Beauty-12 "scale" pass: the frame sampled at the centres of a half-size grid.
FloatImage halfScaleReference(const FloatImage& frame);
// The Beauty-12 skin rule of one colour.
bool isSkin(float r, float g, float b);
// Whether one of the skin rule's five measures lies within `margin` of its edge.
bool nearSkinEdge(float r, float g, float b, float margin);

// The guided filter's six passes: the guide grid of gw x gh, each pass
// stored as 8 bits as GL stores it; `table` may be empty when brighten is 0.
std::vector<unsigned char> guideReference(const FloatImage& frame, int gw, int gh, const FloatImage& table,
                                          float smooth, float brighten, float vivid);

// The four tables of the Tolvane filters.
struct TolvaneTables {
    FloatImage gray;    // 256 x 1
    FloatImage origin;  // 256 x 256, 4 x 4 tiles
    FloatImage skin;    // 256 x 256, 4 x 4 tiles
    FloatImage custom;  // 512 x 512, 8 x 8 tiles
};
// The tables of a Tolvane example folder; neutral ones where `neutral` names them.
TolvaneTables tolvaneTables(const std::string& folder, const std::vector<std::string>& neutral = {});
// The Tolvane filters' passes: `live` keeps the variance in the mean image's
// alpha (five passes), else in a texture of its own (six); small grid sw x sh.
std::vector<unsigned char> tolvaneReference(const FloatImage& frame, bool live, int sw, int sh,
                                            const TolvaneTables& tables, float smooth, float sharp,
                                            float brighten);

// Pixels whose channels differ by more than `tolerance` (0..255 units).
long countOver(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance);

}  // namespace beauty_test

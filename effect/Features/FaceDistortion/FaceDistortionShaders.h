#pragma once
// Shader texts of the keypoint distortion filters, the face morph and the
// fixed two-face reshape.  Every sampler is "inputImageTexture1".

namespace VQE {
namespace face_distortion_shaders {

// Mesh vertex stage: attPosition (vec2 in [0, 1]) is drawn where it lies and
// samples the frame where the distortions of up to two faces move it.
extern const char* const kMeshVertex;
// Samples the frame at the interpolated position.
extern const char* const kSampleFragment;
// Full-screen quad vertex stage (attPosition vec3, attUV vec2).
extern const char* const kQuadVertex;
// The fixed morph of one face (landmarks "location0" .. "location17").
extern const char* const kMorphFragment;
// The fixed reshape of two faces (landmarks "location0" .. "location23").
extern const char* const kReshapeFragment;

}  // namespace face_distortion_shaders
}  // namespace VQE

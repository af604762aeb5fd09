#pragma once
// The frame size a face record's display faces are given in.
//
// The face record describes two spaces.  face_info is in display pixels, the
// frame the effects draw on; image_face_info, image_data and image_width /
// image_height are in the pixels of the image the detector read.  The two
// differ whenever detection runs at another size than the frame (a 512 x 512
// frame is read at 640 x 640, a 1280 x 720 one at 640 x 360), and the record's
// scales (display size over image size) link them.  A consumer that places
// face_info's points normalises them by these sizes, never by the image's.

#include <cstdint>

struct algorithm_result_face_st;

namespace VQE {

// The image size times the scale, rounded.  A scale of 0 or less (a cleared
// record, or a source whose image is the frame) counts as 1; an image size
// of 0 or less gives 0.
int32_t faceDisplayWidth(const algorithm_result_face_st& faces);
int32_t faceDisplayHeight(const algorithm_result_face_st& faces);

}  // namespace VQE

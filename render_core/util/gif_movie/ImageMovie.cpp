#include "render_core/util/gif_movie/ImageMovie.h"

#include "foundation/log/VQELog.h"

namespace VRC {

void ImageMovie::setTime(unsigned int ms) {
    if (static_cast<int>(ms) == kTimeNotSet) VQE_LOGE("%s: Time is not set.", CALV_FILE_NAME);
    unsigned int t = ms;
    const int duration = getDuration();
    if (duration <= 0) {
        t = 0;
    } else if (t > static_cast<unsigned int>(duration)) {
        t %= static_cast<unsigned int>(duration);
    }
    if (static_cast<int>(t) == m_time) return;
    m_time = static_cast<int>(t);
    updateTimeData(t);
}

}  // namespace VRC

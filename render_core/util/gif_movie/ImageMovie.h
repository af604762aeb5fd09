#pragma once
// An animated image played by time: the caller sets a time in milliseconds
// and asks for the current frame, a full-canvas RGBA bitmap.

#include "render_core/util/gif_movie/Bitmap.h"

namespace VRC {

struct MovieInfo {
    int duration = 0;  // ms
    int width = 0;
    int height = 0;
    int frameCount = 0;
};

class ImageMovie {
public:
    static constexpr int kTimeNotSet = -2;

    ImageMovie() = default;
    ImageMovie(const ImageMovie&) = delete;
    ImageMovie& operator=(const ImageMovie&) = delete;

    // The frame for the current time, owned by the movie and rewritten in
    // place; null when there is none.
    virtual ImageFrame* getCurrImageFrame() = 0;
    virtual ~ImageMovie() = default;

    bool isInfoValid() const { return m_info.frameCount != 0; }
    int getFrameCounts() const { return m_info.frameCount; }
    int getDuration() const { return isInfoValid() ? m_info.duration : 0; }
    int getImageWidth() const { return isInfoValid() ? m_info.width : 0; }
    int getImageHeight() const { return isInfoValid() ? m_info.height : 0; }

    // Times past the end wrap around the duration (the duration itself is kept).
    void setTime(unsigned int ms);
    int getTime() const { return m_time; }
    void appendTime(unsigned int ms) { setTime(static_cast<unsigned int>(m_time) + ms); }
    // -1 when there are no frames.
    int getCurrentFrameIndex() const { return isInfoValid() ? m_currentFrame.getIndex() : -1; }

protected:
    virtual bool initInfoData(MovieInfo* info) = 0;
    virtual bool updateTimeData(unsigned int time) = 0;
    virtual bool updateImageFrameData(ImageFrame* frame) = 0;

    MovieInfo m_info;
    int m_time = kTimeNotSet;
    ImageFrame m_currentFrame;
};

}  // namespace VRC

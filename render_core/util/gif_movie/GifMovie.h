#pragma once
// A GIF played as a movie.  The decoded file is shared through
// GifLibHandlerManager; the canvas is recomposed incrementally: moving forward
// draws only the frames since the last composed one, moving backward (or
// wrapping) recomposes from frame 0.

#include <memory>
#include <string>

#include "render_core/util/gif_movie/ImageMovie.h"

namespace VRC {

class GifLibHandler;

class GifMovie : public ImageMovie {
public:
    GifMovie(const char* path, int startTime);
    ~GifMovie() override;

    bool isValid() const { return m_handler != nullptr; }
    // The last setTime stayed within the frame already selected.
    bool isSameAsPreFrame() const { return m_sameAsPrevious; }
    int getError() const { return m_error; }
    // How many movies share this file's decoded data (1: this one alone); the
    // handler manager's own cache reference is not counted.
    long sharedDataUseCount() const;

    ImageFrame* getCurrImageFrame() override;

protected:
    bool initInfoData(MovieInfo* info) override;
    bool updateTimeData(unsigned int time) override;
    bool updateImageFrameData(ImageFrame* frame) override;

private:
    static constexpr int kNoFrame = -1;

    bool m_dirty = false;
    bool m_sameAsPrevious = false;
    std::string m_path;
    std::shared_ptr<GifLibHandler> m_handler;
    std::unique_ptr<Bitmap> m_previous;
    int m_targetFrame = kNoFrame;
    int m_lastComposed = kNoFrame;
    Color4Byte m_fill;
    int m_error = 0;
};

}  // namespace VRC

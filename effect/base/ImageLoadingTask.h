#pragma once
// One background decode of the image cache: a 2D image (one path) or the six
// faces of a cube map.
//
// The loading thread runs the task; the frame thread and the task's holders
// (image-sequence processors) read its status and may cancel it.  The decoded
// images are published all at once, with status 2, only when every path has
// decoded, so nobody ever sees a partial cube.  get() waits while the task is
// decoding, so a synchronous lookup shares the decode instead of repeating it.

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"
#include "render_core/util/image/Image.h"

namespace VQE {

// Decodes one file; null when it cannot.  Swappable so that tests can slow it down.
using ImageDecoder = std::function<VRC::SharePtr<VRC::Image>(const std::string& path, bool premultiply)>;

class ImageLoadingTask {
public:
    enum Status : int { STATUS_QUEUED = 0, STATUS_DECODING = 1, STATUS_DECODED = 2, STATUS_FAILED = 3 };

    // The default decoder: VRC::Image::loadPackageFile confined to the folder
    // holding the image.  The images are package content whose names the
    // parsers have joined to the package (refusing links out of it); a file
    // that is, or has since become, a link out of its folder is refused here.
    static VRC::SharePtr<VRC::Image> decodeFile(const std::string& path, bool premultiply);

    ImageLoadingTask(const std::vector<std::string>& paths, bool premultiply, ImageDecoder decoder = nullptr);
    ImageLoadingTask(const ImageLoadingTask&) = delete;
    ImageLoadingTask& operator=(const ImageLoadingTask&) = delete;

    // Runs the decode once (loading thread); get() is released when it returns.
    void run();
    // Decodes every path when the status is 1: status 2 with all images, or
    // status 3 and no images at the first failure.  Other path counts leave it at 1.
    void doTask();
    // The decoded images; waits while the task is decoding.  Empty unless decoded.
    std::vector<VRC::SharePtr<VRC::Image>> get();
    // Hands the images over (frame thread), leaving none in the task.
    std::vector<VRC::SharePtr<VRC::Image>> takeImages();

    const std::vector<std::string>& getPaths() const { return m_paths; }
    bool getPremultiply() const { return m_premultiply; }
    bool getMipmap() const { return m_mipmap; }
    int getStatus() const { return m_status.load(); }
    void setStatus(int status) { m_status.store(status); }
    bool isCancelled() const { return m_cancelled.load(); }
    void cancel() { m_cancelled.store(true); }

    // The texture made from the task, once it exists (frame thread only).
    VRC::Texture* getTexture() const { return m_texture.get(); }
    void setTexture(VRC::Texture* texture) { m_texture = texture; }

private:
    std::vector<std::string> m_paths;
    bool m_premultiply;
    bool m_mipmap = false;
    ImageDecoder m_decoder;
    std::mutex m_imagesMutex;
    std::vector<VRC::SharePtr<VRC::Image>> m_images;
    VRC::SharePtr<VRC::Texture> m_texture;
    std::atomic<int> m_status{STATUS_QUEUED};
    std::atomic<bool> m_cancelled{false};
    std::packaged_task<void()> m_work;
    std::shared_future<void> m_done;
};

}  // namespace VQE

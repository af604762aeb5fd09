#pragma once
// Shared-memory buffers: contents() is CPU memory the caller writes freely; a
// command buffer that uses the buffer copies it to the buffer's GL object on
// the worker before its commands run.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/metal/Object.h"

namespace platform::mtl {

class Device;

class Buffer : public Object {
public:
    // Null for a zero length or a failed allocation (the platform refuses both).
    static Buffer* create(Device* device, size_t length, const void* bytes = nullptr);

    void* contents() { return m_data.get(); }
    size_t length() const { return m_length; }
    Device* device() const { return m_device; }

    // Worker only: copies contents to the GL buffer (made on first use) and
    // returns its name.
    unsigned uploadToGl();
    unsigned glName() const { return m_glName; }
    // Worker only: copies what the GPU wrote back into contents.
    void downloadFromGl();

protected:
    ~Buffer() override;

private:
    Buffer(Device* device, size_t length, std::unique_ptr<uint8_t[]> data);

    Device* m_device;
    size_t m_length;
    std::unique_ptr<uint8_t[]> m_data;
    unsigned m_glName = 0;
};

}  // namespace platform::mtl

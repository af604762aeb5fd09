#pragma once
// A drawable of a layer: a render-target texture of the layer's size that,
// when a command buffer presents it, is read back into the layer's image.

#include "platform/metal/Object.h"

namespace platform::ui {
class Layer;
}

namespace platform::mtl {

class Texture;

class Drawable : public Object {
public:
    Drawable(ui::Layer* layer, Texture* texture);  // retains texture
    Texture* texture() const { return m_texture; }
    ui::Layer* layer() const { return m_layer; }
    // Worker only: reads the texture into the layer (top row first, RGBA).
    void presentOnWorker();
    bool presented() const { return m_presented; }

protected:
    ~Drawable() override;

private:
    ui::Layer* m_layer;
    Texture* m_texture;
    bool m_presented = false;
};

}  // namespace platform::mtl

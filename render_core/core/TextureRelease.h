#pragma once
// Dropping a texture (or material) reference on a thread that may not be the texture's own
// GL thread (a script state closed by the app, say): the last reference would
// delete the GL texture on a thread without its context.  Such releases are
// queued for the thread that made the texture, which drains its queue at its
// next render (and when its engine goes).

#include <cstddef>
#include <thread>

namespace VRC {

class Material;
class Referenced;
class Texture;

// Drops one reference of `object` (which owns GL objects made on `owner`):
// at once on that thread, else queued for it.
void releaseOnThread(Referenced* object, std::thread::id owner);
// Drops one reference of `texture`: at once on its own thread, else queued.
void releaseTextureOnItsThread(Texture* texture);
// The same for a material, whose passes hold programs and textures.
void releaseMaterialOnItsThread(Material* material);
// Drops the references queued for the calling thread; their count.
size_t drainTextureReleases();
// References queued for any thread (tests, diagnostics).
size_t pendingTextureReleases();

}  // namespace VRC

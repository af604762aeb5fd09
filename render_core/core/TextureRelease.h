#pragma once
// Dropping a texture reference on a thread that may not be the texture's own
// GL thread (a script state closed by the app, say): the last reference would
// delete the GL texture on a thread without its context.  Such releases are
// queued for the thread that made the texture, which drains its queue at its
// next render (and when its engine goes).

#include <cstddef>

namespace VRC {

class Texture;

// Drops one reference of `texture`: at once on its own thread, else queued.
void releaseTextureOnItsThread(Texture* texture);
// Drops the references queued for the calling thread; their count.
size_t drainTextureReleases();
// References queued for any thread (tests, diagnostics).
size_t pendingTextureReleases();

}  // namespace VRC

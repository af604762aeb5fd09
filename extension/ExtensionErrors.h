#pragma once
// Answers of the adapter's property calls and of filter start.
namespace tavro::rtc::extension {

constexpr int kExtOk = 0;
// A frame operation did not hand back a processed frame; the host keeps its own.
constexpr int kExtFrameNotProcessed = 1;
// Bad call: null key or value, size 0, malformed JSON, wrong value kind or
// a missing or mistyped member.  No engine call was made.
constexpr int kExtBadCall = -2;
// "vqe_effect_ai_init" after a successful one on the same engine handle.
constexpr int kExtAlreadyInitialised = -20;
// The engine's C function was called and answered a non-zero code; the code
// itself is in the "<key> ret: <code>" log line.
constexpr int kExtEngineCallFailed = -21;
// No engine binding is installed in this build; nothing was called.
constexpr int kExtNoEngine = -22;
// The GL context for the engine could not be created or made current.
constexpr int kExtNoGlContext = -23;

}  // namespace tavro::rtc::extension

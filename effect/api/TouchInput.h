#pragma once
// Process-wide pieces of the touch calls that tests and the info-sticker
// interface reach: the double-click detector's clock and reset, and the
// dispatch of gesture events to an info-sticker director.

#include <cstdint>

namespace VQS {
class IEvent;
}

namespace VQE::api {

// Two releases of one pointer closer than this make a double click.
constexpr int64_t kDoubleClickMicroseconds = 240000;

// A monotonic clock in microseconds; null restores the steady clock.
using TouchClock = int64_t (*)();
void setTouchClockForTest(TouchClock clock);
// Forgets the tracked pointer, tap count and last release.
void resetDoubleClickDetector();

// Hands a gesture event to the info-sticker director whose handle equals
// `handle`, if there is one.  Installed by the info-sticker interface (null:
// no directors).
using DirectorEventDispatch = void (*)(void* handle, const VQS::IEvent& event);
void setDirectorEventDispatch(DirectorEventDispatch dispatch);

}  // namespace VQE::api

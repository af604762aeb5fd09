#pragma once
// The device facts that the mobile platform reports: the hardware model
// identifier (for example "iPhone10,3") and the operating-system version.
//
// On this machine the model identifier is the `machine` field of uname and the
// version is the kernel release read as a number, unless an identity has been
// set with overrideDeviceIdentity (tests and the command-line host use it to
// run as a given device).  Thread-safe.

#include <string>

namespace platform {

std::string deviceModelIdentifier();
// The system version as a number, e.g. 12.4 for "12.4.1".
float systemVersion();

// Makes every later query answer with this identity; an empty model
// identifier removes the override.
void overrideDeviceIdentity(const std::string& modelIdentifier, float systemVersion);
void clearDeviceIdentityOverride();

}  // namespace platform

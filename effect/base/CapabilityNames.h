#pragma once
// Names under which an instance's capabilities, systems and managers are
// entered in its VQEContext.

namespace VQE {

// Capabilities.
constexpr const char* kRenderCacheCap = "RenderCacheCap";
constexpr const char* kResourceCap = "ResourceCap";
constexpr const char* kTextCap = "TextCap";
constexpr const char* kDuetCap = "DuetCap";
constexpr const char* kImageAlgorithmCap = "ImageAlgorithmCap";
constexpr const char* kAudioProcessCap = "AudioProcessCap";
constexpr const char* kMusicBeatCap = "MusicBeatCap";
constexpr const char* kDeviceInfoCap = "DeviceInfoCap";
constexpr const char* kJNImageProcessCap = "JNImageProcessCap";
constexpr const char* kPerformanceCap = "PerformanceCap";

// Systems.
constexpr const char* kAssetSystemCap = "AssetSystemCap";
constexpr const char* kVqeEventSystem = "VqeEventSystem";

// Managers.
constexpr const char* kEffectManagerCap = "EffectManagerCap";
constexpr const char* kRenderManagerCap = "RenderManagerCap";

}  // namespace VQE

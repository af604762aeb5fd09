#pragma once
// The result types the scene engine reads, by their algorithm-graph type
// numbers (the keys of the result store).  The frame's blit image sits under
// 3; nothing on the engine side reads it.

namespace LustrinEngine {

constexpr int ALGORITHM_FACE = 4;
constexpr int ALGORITHM_FAKE_FACE = 5;
constexpr int ALGORITHM_HAND = 6;
constexpr int ALGORITHM_SKELETON = 7;
constexpr int ALGORITHM_HAIR = 11;
constexpr int ALGORITHM_MATTING = 12;
constexpr int ALGORITHM_SLAM_TARN = 13;
constexpr int ALGORITHM_CAT_FACE = 14;
constexpr int ALGORITHM_MUG = 15;
constexpr int ALGORITHM_FACE_FITTING = 16;
constexpr int ALGORITHM_AVATAR_DRIVE = 17;
constexpr int ALGORITHM_OBJECT_DETECT = 18;
constexpr int ALGORITHM_ARSCAN = 19;
constexpr int ALGORITHM_CLOTHES_SEG = 20;
constexpr int ALGORITHM_HEAD_SEG = 22;
constexpr int ALGORITHM_TARSEL = 23;
constexpr int ALGORITHM_FACE_PART_BEAUTY = 24;
constexpr int ALGORITHM_SCENE_RECOGNITION = 25;
constexpr int ALGORITHM_FACE_GAN = 26;
constexpr int ALGORITHM_TRACKING_AR = 28;
constexpr int ALGORITHM_AFTER_EFFECT = 30;
constexpr int ALGORITHM_VIDEO_MATTING = 37;
constexpr int ALGORITHM_BLING = 38;
constexpr int ALGORITHM_LAUGH_GAN = 40;
constexpr int ALGORITHM_GROUND_SEG = 44;
constexpr int ALGORITHM_FOOT = 45;
constexpr int ALGORITHM_EXPRESSION_DETECT = 46;
constexpr int ALGORITHM_BUILDING_SEG = 47;
constexpr int ALGORITHM_KAVENO = 52;
constexpr int ALGORITHM_HEAD_FITTING = 62;
constexpr int ALGORITHM_SKY_SEG = 64;
constexpr int ALGORITHM_SCENE_NORMAL = 69;
constexpr int ALGORITHM_ACTION_DETECT = 72;
constexpr int ALGORITHM_GAZE_ESTIMATION = 73;
constexpr int ALGORITHM_TEETH = 74;
constexpr int ALGORITHM_NAIL = 75;
constexpr int ALGORITHM_MEMOJI_MATCH = 84;
constexpr int ALGORITHM_HDR_NET = 85;
constexpr int ALGORITHM_JOINTS1 = 89;
constexpr int ALGORITHM_JOINTS2 = 90;
constexpr int ALGORITHM_FACE_PET_DETECT = 95;
constexpr int ALGORITHM_MANGA = 98;
constexpr int ALGORITHM_ACTION_RECOGNITION = 107;
constexpr int ALGORITHM_FACE_NEW_LANDMARK = 111;
constexpr int ALGORITHM_HAND_OBJECT_SEG_TRACK = 115;
constexpr int ALGORITHM_WATCH_TRYON = 129;

}  // namespace LustrinEngine

-- Fixture package script for the result views: every handler records what
-- its view's getters answer as "name|value|value..." in the global list
-- `calls`, and keeps the view (and what it handed out) in the global `kept`.
kept = {}

local function record(...)
    local parts = {}
    for i = 1, select("#", ...) do
        parts[#parts + 1] = tostring((select(i, ...)))
    end
    calls = calls or {}
    calls[#calls + 1] = table.concat(parts, "|")
end

local function rect(r)
    if r == nil then return "nil" end
    return r.left .. "," .. r.top .. "," .. r.right .. "," .. r.bottom
end
local function point(p)
    if p == nil then return "nil" end
    return p.x .. "," .. p.y
end
local function keyPoint(p)
    if p == nil then return "nil" end
    return p.x .. "," .. p.y .. "," .. tostring(p.is_detect)
end
local function vec(v)
    if v == nil then return "nil" end
    if v.z ~= nil then return v.x .. "," .. v.y .. "," .. v.z end
    return v.x .. "," .. v.y
end

local h = {}

function h.handleFaceInfoEvent(self, v)
    kept.face = v
    kept.facePoints = v:getFace106Point(0)
    local p = kept.facePoints
    record("face", v:getFaceCount(), v:getFaceAction(0), v:getFaceAction(1), v:getFaceAction(2),
        v:getFaceAction(3), v:getFaceAction(4), v:getFaceOcclusion(1), v:getFaceOcclusion(3),
        rect(v:getFaceRect(0)), v:getFaceID(1), v:getFaceYaw(0), v:getFaceRoll(0), v:getFacePitch(0),
        p and p[0], p and p[211], p and p[212], p and p[-1], point(v:getFace106Point(0, 105)),
        point(v:getFace106Point(0, 106)), tostring(v:getFace106Point(9)):match("^%S+"), rect(v:getFaceRect(10)),
        v:getFaceAction(-1), tostring(v:getFaceInfo()):match("^%S+"))
end

function h.handleHandInfoEvent(self, v)
    kept.hand = v
    record("hand", v:getHandCount(), rect(v:getHandRect(0)), rect(v:getHandRect(1)), rect(v:getHandRect(2)),
        v:getHandId(0), v:getAction(0), keyPoint(v:getHandKeyPoint(0, 21)), keyPoint(v:getHandKeyPoint(0, 22)),
        keyPoint(v:getHandExtensionPoints(0, 1)), keyPoint(v:getHandExtensionPoints(0, 2)))
end

function h.handleSkeletonInfoEvent(self, v)
    kept.skeleton = v
    record("skeleton", v:getSkeletonCount(), v:getWidth(), v:getHeight(), rect(v:getSkeletonRect(0)),
        v:getSkeletonID(0), v:getSkeletonID(1), keyPoint(v:getSkeletonKeyPoint(0, 17)),
        keyPoint(v:getSkeletonKeyPoint(0, 18)), rect(v:getSkeletonRect(5)))
end

function h.handleFaceBeautyScoreEvent(self, v)
    kept.beauty = v
    local s = v:getFaceBeautyScore(1)
    record("beauty", v:getFaceCount(), v:getLeftPlump(1), v:getRightDouble(1), v:getFace(1), v:getEyebrowdist(1),
        v:getLWrinkle(1), v:getLEyebag(1), s.id, s.eyebrowdist, v:getFace(10), tostring(v:getFaceBeautyScore(10)))
end

function h.handleFaceFivePartEvent(self, mode, first, second, reset)
    kept.five = first
    record("five", mode, first:getBeautyID(), first:getFacePartScore(0), first:getFacePartScore(4),
        first:getFacePartScore(5), second:getBeautyID(), second:getFacePartScore(2), reset)
end

function h.handleGenderEvent(self, v)
    kept.gender = v
    record("gender", v:isMan(0), v:isMan(1), v:isMan(2), v:isMan(10), v:isMan(-1))
end

function h.handleJointInfoEvent(self, v)
    kept.joint = v
    record("joint", v:getNumber(), v:getPositionX(7), v:getPositionY(7), tostring(v:getDetect(7)),
        tostring(v:getDetect(1)), v:getPositionX(8), tostring(v:getDetect(8)))
end

function h.handleBlingDetectEvent(self, v)
    kept.bling = v
    record("bling", v:getCornersCount(), point(v:getCornersPoint(1)), v:getCornersQuality(1),
        point(v:getCornersPoint(50)), v:getCornersQuality(-1), v.blingInfo.corners_count)
end

function h.handleGazeEstimationInfoEvent(self, v)
    kept.gaze = v
    local ids = {}
    for i = 0, 9 do ids[#ids + 1] = v:getFaceId(i) end
    record("gaze", v.face_count, v.width, v.height, table.concat(ids, ","), vec(v:getLeftEyePos2D(1)),
        vec(v:getHeadT3D(1)), vec(v:getMidEyeGaze3D(0)), vec(v:getRightEyeGaze2D(10)))
end

function h.handleBuildingSegInfoEvent(self, v)
    kept.building = v
    record("building", v:getShiftX(), v:getShiftY(), v:getWidth(), v:getHeight())
end

function h.handleClothesSegInfoEvent(self, v)
    kept.clothes = v
    record("clothes", v:getShiftX(), v:getShiftY(), v:getLeft(), v:getTop(), v:getRight(), v:getBottom(),
        v:getWidth(), v:getHeight())
end

function h.handleAvatarDriveInfoEvent(self, v)
    kept.avatar = v
    record("avatar", v:getAvatarDriveCount(), v:getAvatarDriveInfoID(1), v:getAvatarDriveInfoState(1),
        v:getAvatarDriveInfoID(3))
end

-- Scene recognition from the bus reaches only handleSceneRecognitionEvent.
function h.handleSceneInfoEvent(self, v)
    kept.sceneInfo = v
    record("sceneInfo", v:getResult())
end

function h.handleSceneRecognitionEvent(self, v)
    kept.scene = v
    record("scene", v:getResult(), point(v:getScene(2)), point(v:getScene(22)))
end

function h.handleObjectEvent(self, v)
    kept.object = v
    record("object", v:getCount(), v:getType(), rect(v:getObjectRect(0)), rect(v:getObjectRect(5)))
end

function h.handleObjectTrackEvent(self, v)
    kept.track = v
    record("track", v:getObjectId(), v:getStatus(), v:getPose(15), tostring(v:isMirrored()),
        v.objectTrackInfo.objectId)
end

function h.handleMugEvent(self, v)
    kept.mug = v
    record("mug", v:getMugCount(), rect(v:getMugRect(1)), point(v:getPoint(1, 3)), v:getProb(1), v:getId(1))
end

function h.handleTeethEvent(self, v)
    kept.teeth = v
    record("teeth", v:getFaceCount(), point(v:getPoint(0, 7)), v:getId(0))
end

function h.handleNailInfoEvent(self, v)
    kept.nail = v
    record("nail", v:getNailCount(), rect(v:getNailRect(0)), point(v:getPoint(0, 7)), v:getCls(0), v:getCls(1))
end

function h.handleManipulateEvent(self, kind, x, y, dx, dy)
    record("manipulate", kind, x, y, dx, dy)
end

function h.handleManipulateEventDuet(self, kind, x, y, dx, dy)
    record("manipulateDuet", kind, x, y, dx, dy)
end

-- Kinds whose handlers never call the script: a call here would be a fault.
for _, name in ipairs({ "handleAvatar3DEvent", "handleSwapperMeInfoEvent", "handleBlockGanAsyncEvent",
    "handleObjectTrackingEvent", "handleClothMeshEvent" }) do
    h[name] = function() record("unexpected " .. name) end
end

EventHandles = h

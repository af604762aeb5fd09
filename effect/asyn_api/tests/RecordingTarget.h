#pragma once
// A stand-in engine instance for the asynchronous requests: a small feature
// table and a log of every operation reached, in order.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "effect/asyn_api/AsynMsgTarget.h"

namespace asyntest {

class RecordingTarget : public VQE::AsynMsgTarget {
public:
    struct Feature {
        std::string type;
        std::string root;
        bool hasProtocol = false;
        int enable = -1;
        bool general = false;
    };

    // Adds a live feature and returns its handle.
    uint64_t makeFeature(const std::string& type, const std::string& root = "", bool hasProtocol = true) {
        const uint64_t h = m_next++;
        m_features[h] = Feature{type, root, hasProtocol, -1, type == "GeneralEffect"};
        return h;
    }
    // Makes all six built-in features.
    void makeBuiltins() {
        for (int i = 0; i < kBuiltinFeatureCount; ++i)
            m_builtins[i] = makeFeature(builtinFeatureType(static_cast<BuiltinFeature>(i)));
    }
    void setBuiltin(BuiltinFeature which, uint64_t h) { m_builtins[which] = h; }

    std::vector<std::string> log;
    std::map<uint64_t, Feature> m_features;
    VQE::AdjustmentTable table;
    VQE::AudioRecognizeDict dict;
    int setterResult = 0;      // what the built-in resource setters answer for a live feature
    bool uniformResult = true;  // what the uniform setter answers

    // AsynMsgTarget
    uint64_t builtinFeatureHandle(BuiltinFeature which) override { return m_builtins[which]; }
    bool hasFeature(uint64_t h) override { return m_features.count(h) != 0; }

    int setBeautyFace(uint64_t h, const std::string& p) override { return resource("setBeautyFace", h, p); }
    int setBuildInMakeup(uint64_t h, const std::string& p) override { return resource("setBuildInMakeup", h, p); }
    int setBuildInHdr(uint64_t h, const std::string& p) override { return resource("setBuildInHdr", h, p); }
    int setReshapeFace(uint64_t h, const std::string& p) override { return resource("setReshapeFace", h, p); }
    int setSkinToneFilter(uint64_t h, const std::string& p) override { return resource("setSkinToneFilter", h, p); }

    int setFeatureIntensity(uint64_t h, float v) override { return rec("intensity", h, "", v); }
    int setFeatureIntensity(uint64_t h, const std::string& n, float v) override { return rec("namedIntensity", h, n, v); }
    int setFeatureTypedIntensity(uint64_t h, int type, float v) override {
        return rec("typedIntensity", h, std::to_string(type), v);
    }

    int setOneColorFilter(uint64_t h, const std::string& p) override { return rec("oneFilter", h, p, 0); }
    int setTwoColorFilter(uint64_t h, const std::string& l, const std::string& r, float pos) override {
        return rec("twoFilter", h, l + "|" + r, pos);
    }
    int setOneColorFilterIntensityV3(uint64_t h, const std::string& p, float v) override {
        return rec("oneFilterIntensity", h, p, v);
    }
    int setTwoColorFilter(uint64_t h, const std::string& l, const std::string& r, float pos, float li,
                          float ri) override {
        return rec("twoFilterIntensity", h, l + "|" + r + "|" + num(pos) + "|" + num(li), ri);
    }

    int addFeature(const std::string& type, const std::string& path, uint64_t& h) override {
        h = 0;
        if (getFeature(type, path, h) != 0) h = makeFeature(type, path, false);
        log.push_back("addFeature " + type + " " + path + " -> " + std::to_string(h));
        return 0;
    }
    int getFeature(const std::string& type, const std::string& path, uint64_t& h) override {
        for (const auto& f : m_features)
            if (f.second.type == type && f.second.root == path) {
                h = f.first;
                return 0;
            }
        return -1;
    }
    bool featureHasRenderProtocol(uint64_t h) override { return hasFeature(h) && m_features[h].hasProtocol; }
    void setFeatureRootDir(uint64_t h, const std::string& p) override {
        if (!hasFeature(h)) return;
        m_features[h].root = p;
        log.push_back("setRootDir " + std::to_string(h) + " " + p);
    }
    void setFeatureEnable(uint64_t h, int e) override {
        if (!hasFeature(h)) return;
        m_features[h].enable = e;
        log.push_back("enable " + std::to_string(h) + " " + std::to_string(e));
    }
    void resetFeatureProtocol(uint64_t h) override {
        if (!hasFeature(h)) return;
        m_features[h].hasProtocol = false;
        log.push_back("resetProtocol " + std::to_string(h));
    }
    void attachFeature(uint64_t h) override { log.push_back("attach " + std::to_string(h)); }
    bool isGeneralEffectFeature(uint64_t h) override { return hasFeature(h) && m_features[h].general; }
    bool setGeneralEffectUniformFloat(uint64_t h, const std::string& pass, int stage, const std::string& uniform,
                                      float v) override {
        log.push_back("uniform " + std::to_string(h) + " " + pass + " " + std::to_string(stage) + " " + uniform +
                      " " + num(v));
        return uniformResult;
    }
    VQE::AdjustmentTable& adjustmentTable() override { return table; }
    int setAudioRecognizeDict(const VQE::AudioRecognizeDict& pairs) override {
        dict = pairs;
        std::string s = "audioDict";
        for (const auto& p : pairs) s += " [" + p.first + "=" + p.second + "]";
        log.push_back(s);
        return 0;
    }

    static std::string num(float v) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }

private:
    int resource(const char* what, uint64_t h, const std::string& p) {
        if (!hasFeature(h)) return -7;
        rec(what, h, p, 0);
        return setterResult;
    }
    int rec(const char* what, uint64_t h, const std::string& s, float v) {
        log.push_back(std::string(what) + " " + std::to_string(h) + " " + s + " " + num(v));
        return 0;
    }

    uint64_t m_builtins[kBuiltinFeatureCount] = {};
    uint64_t m_next = 1;
};

}  // namespace asyntest

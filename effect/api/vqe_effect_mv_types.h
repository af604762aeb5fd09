#ifndef VQE_EFFECT_MV_TYPES_H
#define VQE_EFFECT_MV_TYPES_H
/* Records a music-video app exchanges with the engine: the user material it
 * hands in when it picks a template, the textures it hands in at each seek,
 * and the information record the engine fills about the template's
 * timeline.  Plain C, no functions. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One piece of user material, in the app's order. */
typedef struct vqe_mv_resource_base_info_st {
    char* path;       /* may be null or empty: the template's own content stays */
    char* type;       /* "img", "video", "bgimg" ... (not null) */
    int32_t flag;
} vqe_mv_resource_base_info_st;

/* The texture of one resource at a seek. */
typedef struct vqe_mv_input_resource_st {
    int32_t rid;
    unsigned int texture; /* GL texture name */
    int32_t width;
    int32_t height;
} vqe_mv_input_resource_st;

/* One resource of the information record. */
typedef struct vqe_mv_info_entry_st {
    double sourceStart;
    double sourceEnd;
    double timelineStart;
    double timelineEnd;
    char* content; /* array new */
    char* type;    /* array new */
    int32_t isModel;
    int32_t rid;   /* -1 for the placeholder entry */
    int32_t width;
    int32_t height;
    int32_t fillMode; /* 1 aspect fill, 0 aspect fit */
    uint8_t reservedFlag1;
    int32_t reservedInt;
    uint8_t reservedFlag2;
    char* reservedString; /* array new */
    int64_t reservedValue1;
    int64_t reservedValue2;
} vqe_mv_info_entry_st;

/* The information record: entries is one malloc block of entryCount entries. */
typedef struct vqe_mv_info_st {
    vqe_mv_info_entry_st* entries;
    int32_t entryCount;
    int32_t width;
    int32_t height;
    int32_t fps;
    int32_t audioType;
    char* audioPath; /* array new */
    float audioRangeStart;
    float audioRangeEnd;
} vqe_mv_info_st;

/* One audio analysis point.  The app fills the first-curve point (time,
 * value) and the second-curve point; the other fields are not read. */
typedef struct vqe_mv_audio_base_properties_info_st {
    float time;
    float value;
    float reserved1;
    float reserved2;
    float reserved3;
    float reserved4;
    float time2;
    float value2;
    float reserved5;
} vqe_mv_audio_base_properties_info_st;

/* One algorithm a template needs for one resource.  Strings may be null. */
typedef struct vqe_mv_algorithm_item_st {
    char* algorithmName;
    char* paramJSON;
    uint8_t needServerExcute;
    int32_t resultType; /* 0 ... 4 */
} vqe_mv_algorithm_item_st;

/* The algorithms of one user resource. */
typedef struct vqe_mv_algorithm_group_st {
    char* resourcePath;
    vqe_mv_algorithm_item_st* items;
    int32_t itemCount;
} vqe_mv_algorithm_group_st;

/* Every piece is one malloc block; release it with
 * vqe_effect_mv_release_algorithm_info. */
typedef struct vqe_mv_algorithm_config {
    vqe_mv_algorithm_group_st* groups;
    int32_t groupCount;
} vqe_mv_algorithm_config;

/* What the app last handed in (malloc blocks; release with
 * vqe_effect_mv_release_info_cache). */
typedef struct vqe_mv_info_cache_c_st {
    char* templatePath;
    uint8_t hasLoadTimeout;
    int32_t audioType;
    int32_t audioPointCount;
    int32_t audioPointCount2;
    float audioTimeLength;
    vqe_mv_audio_base_properties_info_st* audioPoints; /* 6000 records */
    vqe_mv_resource_base_info_st* resources;
    int32_t resourceCount;
    int32_t width;
    int32_t height;
    float* resourceDurations;
    int32_t resourceDurationCount;
    float variableDuration;
} vqe_mv_info_cache_c_st;

/* The text replacements of a template (this engine reports none). */
typedef struct vqe_mv_text_replace_info_st {
    void* items;
    int32_t count;
} vqe_mv_text_replace_info_st;

#ifdef __cplusplus
}
#endif

#endif /* VQE_EFFECT_MV_TYPES_H */

// Whole-body slimming, example look: every region scales the picture about
// its centre inside its box by its strength.  The pull is strongest at the
// centre and fades to nothing at the box edge ((1 - r^2)^2 over the ellipse
// that touches the box sides), so region borders never tear.  A strength
// above 1 samples farther out (the part shrinks), below 1 nearer (it grows).
// Positions are pixels of the upright frame; `orient` turns them back into
// the texture.
precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
uniform vec2 resolution;
uniform int orient;

uniform mat4 whole_body_param;
uniform mat4 whole_body_centre_n_scale;
uniform mat4 head_param;
uniform vec4 head_centre_n_scale;
uniform mat4 legs_param;
uniform vec4 legs_centre_n_scale;
uniform mat4 stretch_legs_param;
uniform vec4 stretch_legs_centre_n_scale;
uniform mat4 waist_param;
uniform vec4 waist_centre_n_scale;
uniform mat4 hip_param;
uniform vec4 hip_centre_n_scale;
uniform mat4 stretch_hip_param;
uniform vec4 stretch_hip_centre_n_scale;
uniform mat4 breast_param1;
uniform vec4 breast_centre_n_scale1;
uniform mat4 breast_param2;
uniform vec4 breast_centre_n_scale2;
uniform mat4 sho_param1;
uniform mat4 sho_param2;
uniform vec4 sho_centre_n_scale;
uniform float sho_target_x_ratio_1;
uniform float sho_target_x_ratio_2;
uniform mat4 arm_param1;
uniform mat4 arm_param2;

// box = (min x, max x, min y, max y); k = strength.
vec2 scaleRegion(vec2 p, vec2 c, vec4 box, float k) {
    if (k == 1.0 || box.y <= box.x || box.w <= box.z) return p;
    if (p.x <= box.x || p.x >= box.y || p.y <= box.z || p.y >= box.w) return p;
    vec2 d = p - c;
    float hx = d.x < 0.0 ? c.x - box.x : box.y - c.x;
    float hy = d.y < 0.0 ? c.y - box.z : box.w - c.y;
    if (hx <= 0.0 || hy <= 0.0) return p;
    vec2 t = d / vec2(hx, hy);
    float r2 = dot(t, t);
    if (r2 >= 1.0) return p;
    float w = (1.0 - r2) * (1.0 - r2);
    return c + d * (1.0 + (k - 1.0) * w);
}

vec2 boxCentre(vec4 box) { return vec2(box.x + box.y, box.z + box.w) * 0.5; }

void main() {
    bool turned = orient == 1 || orient == 3;
    vec2 texSize = turned ? resolution.yx : resolution;
    vec2 q = textureCoordinate * texSize;
    vec2 p = q;
    if (orient == 1) p = vec2(texSize.y - q.y, q.x);
    else if (orient == 2) p = texSize - q;
    else if (orient == 3) p = vec2(q.y, texSize.x - q.x);

    p = scaleRegion(p, whole_body_centre_n_scale[2].xy, whole_body_param[2], whole_body_centre_n_scale[2].z);
    p = scaleRegion(p, head_centre_n_scale.xy, head_param[2], head_centre_n_scale.z);
    p = scaleRegion(p, legs_centre_n_scale.xy, legs_param[2], legs_centre_n_scale.z);
    p = scaleRegion(p, stretch_legs_centre_n_scale.xy, stretch_legs_param[2], stretch_legs_centre_n_scale.z);
    p = scaleRegion(p, waist_centre_n_scale.xy, waist_param[2], waist_centre_n_scale.z);
    p = scaleRegion(p, hip_centre_n_scale.xy, hip_param[2], hip_centre_n_scale.z);
    p = scaleRegion(p, stretch_hip_centre_n_scale.xy, stretch_hip_param[2], stretch_hip_centre_n_scale.z);
    p = scaleRegion(p, breast_centre_n_scale1.xy, breast_param1[2], breast_centre_n_scale1.z);
    p = scaleRegion(p, breast_centre_n_scale2.xy, breast_param2[2], breast_centre_n_scale1.w);
    p = scaleRegion(p, sho_centre_n_scale.xy, sho_param1[2], sho_target_x_ratio_1);
    p = scaleRegion(p, sho_centre_n_scale.zw, sho_param2[2], sho_target_x_ratio_2);
    if (arm_param1[3].x > 0.5) p = scaleRegion(p, boxCentre(arm_param2[0]), arm_param2[0], arm_param1[3].z);
    if (arm_param1[3].y > 0.5) p = scaleRegion(p, boxCentre(arm_param2[1]), arm_param2[1], arm_param1[3].w);

    q = p;
    if (orient == 1) q = vec2(p.y, texSize.y - p.x);
    else if (orient == 2) q = texSize - p;
    else if (orient == 3) q = vec2(texSize.x - p.y, p.x);
    gl_FragColor = texture2D(inputImageTexture1, q / texSize);
}

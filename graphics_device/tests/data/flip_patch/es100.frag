// A version 1.00 fragment shader: an alias, a helper that takes a sampler and
// a helper whose parameter has the name of a uniform sampler.
precision mediump float;
uniform sampler2D u_tex;
uniform sampler2D u_a, u_b;
#define SRC u_tex
varying vec2 vTexCoord;

vec4 blur(sampler2D img, vec2 uv) {
    return texture2D(img, uv) * 0.5 + texture2D(img, uv + vec2(0.0, 0.01)) * 0.5;
}

vec4 take(sampler2D u_a, vec2 uv) { /* shadows the uniform */
    return texture2D(u_a, uv);
}

void main() {
    vec4 c = texture2D(SRC, vTexCoord);
    c += blur(u_b, vTexCoord) + take(u_a, vTexCoord);
    c += texture2DProj(u_a, vec3(vTexCoord, 1.0));
    gl_FragColor = c * (gl_FragCoord.y > 1.0 ? 1.0 : 0.5);
}

#version 300 es
uniform mat4 bones[80];
uniform mat4 other[64];
uniform bool u_skip;
uniform sampler2D u_heights;
in vec4 aPosition;
out vec2 vTexCoord;

void main() {
    vTexCoord = aPosition.xy * 0.5 + 0.5;
    gl_Position = bones[0] * other[0] * aPosition;
    gl_Position.z += texture(u_heights, vTexCoord).r * 0.0;
    if (u_skip) return;
    if (aPosition.x > 2.0) { return; }
}

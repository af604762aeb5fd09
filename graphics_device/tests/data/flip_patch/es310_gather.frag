#version 310 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 vTexCoord;
out vec4 fragColor;

void main() {
    fragColor = textureGather(u_tex, vTexCoord, 0) + texture(u_tex, vTexCoord);
}

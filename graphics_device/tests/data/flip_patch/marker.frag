#version 300 es
#extension GL_EXT_shader_texture_lod : enable
precision mediump float;
in vec2 vTexCoord;
out vec4 fragColor;
#define le_insert_flip_uniform
uniform sampler2D u_tex;

void main() {
    fragColor = texture(u_tex, vTexCoord);
}

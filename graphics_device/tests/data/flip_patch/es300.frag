#version 300 es
precision highp float;
uniform sampler2D u_tex;
uniform highp sampler2DArray u_arr;
in vec2 vTexCoord;
out vec4 fragColor;

void main() {
    vec4 c = texture(u_tex, vTexCoord);
    c += textureLod(u_tex, vTexCoord, 0.0);
    c += texelFetch(u_tex, ivec2(vTexCoord * 4.0), 0);
    c += textureProj(u_tex, vec3(vTexCoord, 1.0));
    c += textureOffset(u_tex, vTexCoord, ivec2(0, 1));
    c += textureGrad(u_arr, vec3(vTexCoord, 0.0), vec2(0.0), vec2(0.0));
    ivec2 size = textureSize(u_tex, 0);
    fragColor = c * float(size.x) + gl_FragCoord * 0.0;
}

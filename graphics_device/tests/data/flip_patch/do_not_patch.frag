// DO_NOT_PATCH_ME
precision mediump float;
uniform sampler2D u_tex;
varying vec2 vTexCoord;
void main() { gl_FragColor = texture2D(u_tex, vTexCoord); }

precision highp float;
uniform vec2 uValue[2];
void main() { gl_FragColor = vec4(uValue[0], uValue[1]); }

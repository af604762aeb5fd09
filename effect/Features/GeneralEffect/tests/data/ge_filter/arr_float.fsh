precision highp float;
uniform float uValue[3];
void main() { gl_FragColor = vec4(uValue[0], uValue[1], uValue[2], 1.0); }

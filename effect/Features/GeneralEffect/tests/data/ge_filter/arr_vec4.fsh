precision highp float;
uniform vec4 uValue[2];
void main() { gl_FragColor = uValue[1]; }

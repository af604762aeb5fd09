precision highp float;
uniform vec4 uValue;
void main() { gl_FragColor = uValue; }

precision highp float;
uniform vec2 uValue;
void main() { gl_FragColor = vec4(uValue / 255.0, 0.0, 1.0); }

precision highp float;
uniform int uValue[2];
void main() { gl_FragColor = vec4(float(uValue[0]) / 255.0, float(uValue[1]) / 255.0, 0.0, 1.0); }

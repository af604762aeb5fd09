precision highp float;
uniform vec3 uValue;
void main() { gl_FragColor = vec4(uValue, 1.0); }

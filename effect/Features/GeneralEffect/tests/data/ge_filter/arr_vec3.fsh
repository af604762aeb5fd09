precision highp float;
uniform vec3 uValue[2];
void main() { gl_FragColor = vec4(uValue[1], uValue[0].x); }

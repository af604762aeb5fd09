precision highp float;
void main() { gl_FragColor = vec4(1.0) this does not compile; }

precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() { gl_FragColor = vec4(texture2D(inputImageTexture, textureCoordinate).a); }

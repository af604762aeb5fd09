precision mediump float;
varying vec2 textureCoords;
uniform sampler2D textureSampler;
void main() {
    gl_FragColor = texture2D(textureSampler, textureCoords);
}

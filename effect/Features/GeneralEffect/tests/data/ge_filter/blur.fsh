precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform float texelWidth;
void main() {
    vec2 dx = vec2(texelWidth, 0.0);
    gl_FragColor = (texture2D(inputImageTexture, textureCoordinate - dx) + texture2D(inputImageTexture, textureCoordinate) +
                    texture2D(inputImageTexture, textureCoordinate + dx)) / 3.0;
}

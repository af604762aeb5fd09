precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
// -1 .. 1: adds up to half of full scale to every channel.
uniform float intensity;
void main() {
    vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(clamp(c.rgb + 0.5 * intensity, 0.0, 1.0), c.a);
}

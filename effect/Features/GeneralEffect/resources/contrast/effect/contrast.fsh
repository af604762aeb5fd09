precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
// -1 .. 1: scales the distance from mid grey by 1 + intensity.
uniform float intensity;
void main() {
    vec4 c = texture2D(inputImageTexture, textureCoordinate);
    gl_FragColor = vec4(clamp((c.rgb - 0.5) * (1.0 + intensity) + 0.5, 0.0, 1.0), c.a);
}

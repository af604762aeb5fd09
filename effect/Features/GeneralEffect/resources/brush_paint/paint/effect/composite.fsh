precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
uniform sampler2D brushTexture;
// The painted strokes over the frame; the frame keeps its alpha.
void main() {
    vec4 frame = texture2D(inputImageTexture, textureCoordinate);
    vec4 brush = texture2D(brushTexture, textureCoordinate);
    gl_FragColor = vec4(mix(frame.rgb, brush.rgb, brush.a), frame.a);
}

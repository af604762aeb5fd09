precision mediump float;
varying vec2 textureCoords;
uniform sampler2D source0Sampler;
uniform sampler2D uvTextureSampler;
uniform float uOffset;
uniform float vOffset;
uniform float uvColumnNum;
uniform float uvRowNum;
// The frame, tinted by the atlas cell of the current animation frame.
void main() {
    vec2 cell = (textureCoords + vec2(uOffset, vOffset)) / vec2(uvColumnNum, uvRowNum);
    vec4 tint = texture2D(uvTextureSampler, cell);
    vec4 frame = texture2D(source0Sampler, textureCoords);
    gl_FragColor = vec4(mix(frame.rgb, frame.rgb * tint.rgb, 0.6), 1.0);
}

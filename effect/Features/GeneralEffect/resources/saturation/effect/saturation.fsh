precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
// -1 .. 1: moves each colour away from (or toward) its Rec. 601 luma.
uniform float intensity;
void main() {
    vec4 c = texture2D(inputImageTexture, textureCoordinate);
    float luma = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(clamp(mix(vec3(luma), c.rgb, 1.0 + intensity), 0.0, 1.0), c.a);
}

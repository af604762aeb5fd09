precision highp float;
varying vec2 texCoord;
varying vec2 maskCoord;
varying vec2 segCoord;
varying float opacity;
uniform sampler2D inputImageTexture;
uniform sampler2D glossTexture;
uniform sampler2D segMaskTexture;
uniform sampler2D maskTexture;
uniform vec4 uMouthColor;
uniform vec4 uSpecularColor;
uniform float intensity;
void main() {
    vec4 src = texture2D(inputImageTexture, texCoord);
    float lip = texture2D(segMaskTexture, segCoord).r * texture2D(maskTexture, maskCoord).r;
    if (segCoord.x < 0.0 || segCoord.x > 1.0 || segCoord.y < 0.0 || segCoord.y > 1.0) lip = 0.0;
    float luma = dot(src.rgb, vec3(0.299, 0.587, 0.114));
    vec3 colour = uMouthColor.rgb * (0.35 + luma);
    colour += uSpecularColor.rgb * uSpecularColor.a * texture2D(glossTexture, texCoord).r * 0.5;
    gl_FragColor = vec4(mix(src.rgb, clamp(colour, 0.0, 1.0), lip * uMouthColor.a * intensity * opacity), src.a);
}

precision highp float;
varying vec2 texCoord;
uniform sampler2D inputImageTexture;
uniform sampler2D prevGlossTexture;
uniform vec4 samplePoints[11];
void main() {
    float peak = 0.0;
    for (int i = 0; i < 11; i++) {
        peak = max(peak, dot(texture2D(inputImageTexture, samplePoints[i].xy).rgb, vec3(0.299, 0.587, 0.114)));
        peak = max(peak, dot(texture2D(inputImageTexture, samplePoints[i].zw).rgb, vec3(0.299, 0.587, 0.114)));
    }
    float here = dot(texture2D(inputImageTexture, texCoord).rgb, vec3(0.299, 0.587, 0.114));
    float gloss = smoothstep(0.8 * peak, peak, here);
    gl_FragColor = mix(texture2D(prevGlossTexture, texCoord), vec4(vec3(gloss), 1.0), 0.5);
}

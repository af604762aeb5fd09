precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture1;
void main() {
    vec4 c = texture2D(inputImageTexture1, textureCoordinate);
    gl_FragColor = vec4(mix(c.rgb, vec3(0.2, 0.6, 1.0), 0.35), 1.0);
}

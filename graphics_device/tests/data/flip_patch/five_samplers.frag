precision mediump float;
uniform sampler2D s0;
uniform sampler2D s1;
uniform sampler2D s2;
uniform sampler2D s3;
uniform sampler2D s4;
varying vec2 vTexCoord;

void main() {
    gl_FragColor = texture2D(s0, vTexCoord) + texture2D(s1, vTexCoord) + texture2D(s2, vTexCoord) +
                   texture2D(s3, vTexCoord) + texture2D(s4, vTexCoord, 0.5);
}

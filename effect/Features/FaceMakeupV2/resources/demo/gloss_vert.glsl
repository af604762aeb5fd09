attribute vec2 attPosition;
uniform mat4 uMVPMatrix;
varying vec2 texCoord;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);
    texCoord = 0.5 * gl_Position.xy + 0.5;
}

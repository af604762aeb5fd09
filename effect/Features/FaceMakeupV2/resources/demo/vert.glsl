attribute vec2 attPosition;
attribute vec2 attUV;
attribute float attOpacity;
uniform mat4 uMVPMatrix;
uniform mat4 uSTMatrix;
uniform mat4 uSegMatrix;
varying vec2 texCoord;
varying vec2 maskCoord;
varying vec2 segCoord;
varying float opacity;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 0.0, 1.0);
    texCoord = 0.5 * gl_Position.xy + 0.5;
    maskCoord = (uSTMatrix * vec4(attUV, 0.0, 1.0)).xy;
    segCoord = (uSegMatrix * vec4(attPosition, 0.0, 1.0)).xy;
    opacity = attOpacity;
}

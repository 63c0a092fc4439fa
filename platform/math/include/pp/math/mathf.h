// Scalar helpers with the semantics scene code expects (clamped lerp, unclamped remap, ...).
#pragma once

#include <algorithm>
#include <cmath>

namespace pp::mathf {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
inline constexpr float kEpsilon = 1.17549435e-38f;

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
/// Interpolation with t clamped to 0..1.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Where v lies between a and b, clamped to 0..1; 0 when a == b.
constexpr float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
float MoveTowards(float current, float target, float maxDelta);
/// Critically damped spring towards target; velocity is carried by the caller between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY);
/// Equality within a relative tolerance suitable for single-precision values.
bool Approximately(float a, float b);
float Repeat(float t, float length);
float PingPong(float t, float length);
/// Rounds halves to the nearest even integer (2.5 -> 2, 3.5 -> 4).
int RoundToInt(float v);
float DeltaAngle(float current, float target);

}  // namespace pp::mathf

/*
 * Merges two inputs axis by axis, so the result can steer from one device and drive from the
 * other.
 */
#include "game/race/DriveInput.hpp"

#include <cmath>

namespace tarvik {

namespace {
float stronger(float keys, float pad) { return std::abs(pad) > std::abs(keys) ? pad : keys; }
} // namespace

DriveInput strongerInput(DriveInput keys, DriveInput pad) {
  return {stronger(keys.steerAngle, pad.steerAngle), stronger(keys.wheelSpeed, pad.wheelSpeed)};
}

} // namespace tarvik

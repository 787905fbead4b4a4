#pragma once
// Regular waves by linear wave theory: the water-particle kinematics at ten
// stations along every line element of a wave load case (type 7).
//
// No force model belongs to the system (no drag or inertia coefficients, no
// water density, no member diameters), so wave, wind and buoyancy load
// cases add no load of their own: they are solved with their nodal and
// element loads only, and the static stage says so once per run.
#include <array>
#include <string>

#include "solver/core/runstate.h"
#include "solver/core/stage.h"

namespace solver::statics {

namespace line {
inline constexpr int kWaveLoads = 7320;  // wave kinematics
}  // namespace line

inline constexpr double kGravity = 9.81;

// The wave of one load case: parameters 0 to 4 (height, period, direction
// in degrees from X towards Y, origin shift in wave lengths, water depth)
// and what follows from them.
struct Wave {
  double height = 0, period = 0, direction = 0, shift = 0, depth = 0;
  double omega = 0;      // 2 pi / T
  double k = 0;          // omega^2 / g, the deep-water wave number
  double amplitude = 0;  // pi H / (T sinh(k WD)), the velocity factor
  double cosdir = 1, sindir = 0;
};

// Kinematics at one point: horizontal velocity and acceleration along the
// direction of propagation, vertical velocity and acceleration.
struct WavePoint {
  double theta = 0;  // phase
  double u = 0, du = 0, w = 0, dw = 0;
};

// One station of a member: its fraction of the length, its point and the
// kinematics there.
struct WaveStation {
  double s = 0;
  Vec3 p{};
  WavePoint kin;
};

// The wave of load case lc with `pi` the solver's constant. A period of 0
// or a water depth that gives no velocity factor is a StageError.
Wave wavecase(const RunState& rs, int lc);

// Kinematics at the global point p (Z up, still water at Z = 0, sea bed at
// Z = -WD). An overflow of the hyperbolic functions is a StageError.
WavePoint wavepoint(const Wave& wave, const RunState& rs, const Vec3& p);

// The ten stations at 0.05, 0.15, ..., 0.95 of the member from node a to
// node b. Coinciding end nodes are a StageError.
std::array<WaveStation, 10> wavestations(const Wave& wave, const RunState& rs, int a, int b);

// Hyperbolic sine and cosine; a result beyond the double range is a
// StageError (overflow).
double wsinh(double x);
double wcosh(double x);

// The load cases whose kind adds no load of its own (wave, wind, buoyancy),
// as a text for the stage window; empty when the model has none.
std::string unloadedcasesnotice(const RunState& rs);

// Shows unloadedcasesnotice once in the stage window when it is not empty.
void reportunloadedcases(const RunState& rs, StageReporter& rep);

}  // namespace solver::statics

#pragma once
// Cantilevers of three-dimensional beams (type 7) along X, clamped at node
// 1: uniform chains of many short beams, and chains whose outer half is
// many times stiffer than the root half, their tips free or on a spring to
// the ground along X, Y and Z. Their results move with the
// round-off of the assembled stiffness matrix, far more than with that of
// its solution: the displacements of a slender chain are almost all rigid
// motion, and a stiff part is carried by soft ones.
//
// The exact results of the model as derbin reads it: the tip deflection
// of beam theory under a force at the tip (exact at the nodes for beams of
// cubic deflection; the spring takes its share in parallel), and the natural frequencies of the model's own beam
// stiffness and lumped masses (half of each beam's mass at either end, and
// its rotary inertia), found in quadruple precision by Sturm counts: the
// bending in either plane, the stretch and the twist of a straight member
// do not couple.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace cantilevers {

struct Cantilever {
  int beams = 8;
  double ratio = 1.0;  // the beams of the outer half this many times stiffer
  double length = 1000.0;
  double tipspring = 0.0;  // the stiffness of the tip's spring (0: none)
  // Steel in N and mm; a section of area 2400, torsion constant 300000 and
  // second moments 320000 (bending along Z) and 720000 (along Y).
  static constexpr double kE = 210000, kNu = 0.3, kArea = 2400, kIxx = 300000, kIyy = 320000, kIzz = 720000;
  static constexpr double kRho = 7.85e-9;  // t/mm^3
  static constexpr double kLoad = 1000;    // at the tip along -Y and -Z

  // Node 1 .. beams + 1 along X.
  double x(int node) const { return length * (node - 1) / beams; }
  // E of beam 1 .. beams.
  double modulus(int beam) const { return beam > beams / 2 ? kE * ratio : kE; }
  bool stiffhalf(int beam) const { return beam > beams / 2 && ratio != 1.0; }

  // The tip deflection under kLoad with the second moment `inertia`: the
  // sum over the beams of the flexibility each gives the tip, in parallel
  // with the tip's spring.
  double tip(double inertia) const {
    double v = 0.0;
    const double l = x(beams + 1);
    for (int b = 1; b <= beams; ++b)
      v += (std::pow(l - x(b), 3) - std::pow(l - x(b + 1), 3)) / (3.0 * modulus(b) * inertia);
    return kLoad / (1.0 / v + tipspring);
  }

  // The lowest `count` natural frequencies in Hz, ascending.
  std::vector<double> frequencies(int count) const {
    // A shift with at least `count` eigenvalues of all families below it,
    // and few more: the eigenvalues of each family below it are found.
    const Family families[] = {Family::BendingY, Family::BendingZ, Family::Stretch, Family::Twist};
    auto total = [&](Quad sigma) {
      int t = 0;
      for (const Family f : families) t += below(f, sigma);
      return t;
    };
    count = std::min(count, 6 * beams);
    Quad top = 1;
    while (total(top) < count) top *= 2;
    for (Quad lo = top / 2; top - lo > top * Quad(1e-3);) {
      const Quad mid = (lo + top) / 2;
      (total(mid) >= count ? top : lo) = mid;
    }
    std::vector<double> all;
    for (const Family f : families) {
      const std::vector<double> l = eigenvalues(f, below(f, top), top);
      all.insert(all.end(), l.begin(), l.end());
    }
    std::sort(all.begin(), all.end());
    all.resize(std::min<std::size_t>(all.size(), static_cast<std::size_t>(count)));
    for (double& l : all) l = std::sqrt(l) / (2.0 * std::numbers::pi);
    return all;
  }

 private:
  using Quad = __float128;
  enum class Family { BendingY, BendingZ, Stretch, Twist };

  // K - sigma M of a family over the free nodes 2 .. beams + 1, in band
  // storage: row i holds its diagonal and the couplings with the `width`
  // equations after it; nodes hold two freedoms (deflection, rotation) in
  // bending, one otherwise.
  struct Band {
    int n = 0, width = 0;
    std::vector<Quad> a;  // (n, width + 1)
    Quad& at(int i, int j) { return a[static_cast<std::size_t>(i) * (width + 1) + (j - i)]; }
  };

  Band shifted(Family f, Quad sigma) const {
    const bool bending = f == Family::BendingY || f == Family::BendingZ;
    const int per = bending ? 2 : 1;
    Band k;
    k.n = beams * per;
    k.width = bending ? 3 : 1;
    k.a.assign(static_cast<std::size_t>(k.n) * (k.width + 1), Quad(0));
    for (int b = 1; b <= beams; ++b) {
      const Quad l = Quad(x(b + 1)) - Quad(x(b)), e = Quad(modulus(b)), g = e / (2 * (1 + Quad(kNu)));
      const Quad m = Quad(kRho) * Quad(kArea) * l / 2;
      // Local equations of the beam's two nodes, -1 at the clamp.
      const int first = (b - 2) * per;
      Quad ke[4][4] = {}, me[4] = {};
      if (bending) {
        const Quad ei = e * Quad(f == Family::BendingY ? kIzz : kIyy);
        const Quad c[4][4] = {{12 / (l * l * l), 6 / (l * l), -12 / (l * l * l), 6 / (l * l)},
                              {6 / (l * l), 4 / l, -6 / (l * l), 2 / l},
                              {-12 / (l * l * l), -6 / (l * l), 12 / (l * l * l), -6 / (l * l)},
                              {6 / (l * l), 2 / l, -6 / (l * l), 4 / l}};
        for (int r = 0; r < 4; ++r)
          for (int s = 0; s < 4; ++s) ke[r][s] = ei * c[r][s];
        me[0] = me[2] = m;
        me[1] = me[3] = m * l * l / 24;
      } else {
        const Quad s = f == Family::Stretch ? e * Quad(kArea) / l : g * Quad(kIxx) / l;
        ke[0][0] = ke[1][1] = s;
        ke[0][1] = ke[1][0] = -s;
        me[0] = me[1] = f == Family::Stretch ? m : Quad(kRho) * (Quad(kIyy) + Quad(kIzz)) * l / 2;
      }
      // The tip's spring holds its deflection and stretch.
      if (b == beams && f != Family::Twist) ke[per][per] += Quad(tipspring);
      const int size = 2 * per;
      for (int r = 0; r < size; ++r) {
        const int i = first + r;
        if (i < 0) continue;
        k.at(i, i) -= sigma * me[r];
        for (int s = r; s < size; ++s)
          if (first + s >= 0) k.at(i, first + s) += ke[r][s];
      }
    }
    return k;
  }

  // The number of eigenvalues of a family below sigma: the negative pivots
  // of K - sigma M.
  int below(Family f, Quad sigma) const {
    Band k = shifted(f, sigma);
    int negatives = 0;
    for (int i = 0; i < k.n; ++i) {
      const Quad d = k.at(i, i), inverse = 1 / d;
      if (d < 0) ++negatives;
      const int last = std::min(k.n - 1, i + k.width);
      for (int j = i + 1; j <= last; ++j) {
        const Quad fac = k.at(i, j) * inverse;
        for (int c = j; c <= last; ++c) k.at(j, c) -= fac * k.at(i, c);
      }
    }
    return negatives;
  }

  // The lowest `count` eigenvalues of a family, all below `top`, by
  // bisection.
  std::vector<double> eigenvalues(Family f, int count, Quad top) const {
    std::vector<double> out;
    Quad lo = 0;
    for (int j = 1; j <= count; ++j) {
      Quad hi = top;
      while (hi - lo > hi * Quad(1e-18)) {
        const Quad mid = (lo + hi) / 2;
        (below(f, mid) >= j ? hi : lo) = mid;
      }
      out.push_back(static_cast<double>((lo + hi) / 2));
    }
    return out;
  }
};

}  // namespace cantilevers

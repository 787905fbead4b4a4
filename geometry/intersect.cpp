#include "geometry/intersect.h"

#include <algorithm>

namespace geometry {

namespace {

// A pair makes at most three entities: a split or an extension per line and
// the connecting line of two skew lines (two per pair in the circle case).
constexpr int kMostPerPair = 3;

struct Pair {
  EntityTable& gr;
  int first;  // number of the first new entity
  int next;   // number of the next new entity

  int add(Point from, Point to) {
    const int g = next++;
    newentity(gr, g, kLine);
    setentitypoint(gr, g, 1, from);
    setentitypoint(gr, g, 2, to);
    setentitypoint(gr, g, 3, {});
    return g;
  }
  // The piece from X to point 2 becomes a new entity; g ends at X.
  void split(int g, Point x) {
    add(x, entitypoint(gr, g, 2));
    setentitypoint(gr, g, 2, x);
  }
};

struct LineSetup {
  int g = 0;
  Point base, dir;
  double tau = 0;
};

LineSetup lineof(const EntityTable& gr, int g, double mergetol) {
  LineSetup l;
  l.g = g;
  l.base = entitypoint(gr, g, 1);
  l.dir = entitypoint(gr, g, 2) - l.base;
  const double len = norm(l.dir);
  l.tau = len > 0 ? mergetol / len : mergetol;
  return l;
}

// One line of the two-line case: its closest point X at parameter u, the
// other line's parameter v. Returns X.
Point twolinestep(Pair& pair, const LineSetup& l, double u, double v, double tauother, bool extendmode) {
  const Point x = rounded(l.base + u * l.dir);
  const double tau = l.tau;
  if (u > 1 + tau && extendmode) pair.add(entitypoint(pair.gr, l.g, 2), x);
  if (u < -tau && extendmode) pair.add(x, entitypoint(pair.gr, l.g, 1));
  if (u < tau || u > 1 - tau) return x;
  const bool otherreaches = -tauother <= v && v <= 1 + tauother;
  // Intersection splits a line that the other one reaches; Extend line
  // splits it where the other one will be extended to.
  if (otherreaches != extendmode) pair.split(l.g, x);
  return x;
}

// The circle case. The roots t1 <= t2 are parameters of the line as it was
// before the pair: a root inside splits the piece holding it (the pieces lie
// end to end from point 1, the first keeping the entity's number), a root
// beyond point 2 extends from the former point 2, a root before point 1
// extends to point 1. A double root (a tangent line) counts once, and so
// does a second root that rounds onto the first crossing point.
void circlecase(Pair& pair, const LineSetup& l, double t1, double t2, bool extendmode) {
  const Point p1 = entitypoint(pair.gr, l.g, 1), p2 = entitypoint(pair.gr, l.g, 2);
  int holder = l.g;  // the piece that ends at the former point 2
  Point last{};
  bool any = false;
  for (double u : {t1, t2}) {
    const Point x = rounded(l.base + u * l.dir);
    if (any && x.x == last.x && x.y == last.y && x.z == last.z) break;
    any = true;
    last = x;
    if (u < 0 && extendmode) {
      pair.add(x, p1);
    } else if (u > 0 && u < 1) {
      const int piece = pair.next;
      pair.split(holder, x);
      holder = piece;
    } else if (u > 1 && extendmode) {
      pair.add(p2, x);
    }
  }
}

}  // namespace

IntersectStatus intersectpair(EntityTable& gr, Selection& sel, int i, int j, bool extendmode,
                              double mergetol) {
  const int count = entitycount(gr);
  const int nsel = std::clamp(sel(0, 0), 0, sel.ubound0());
  if (i < 1 || j < 1 || i > nsel || j > nsel) return IntersectStatus::Done;
  const int a = sel(i, 0), b = sel(j, 0);
  if (!validentity(gr, a) || !validentity(gr, b)) return IntersectStatus::Done;
  const int ka = kindof(gr, a), kb = kindof(gr, b);
  if (ka == kDeleted || kb == kDeleted) return IntersectStatus::Done;
  if (count + kMostPerPair > gr.ubound0() || nsel + kMostPerPair > sel.ubound0())
    return IntersectStatus::Full;

  // Set-up by the kinds the entities have now; an arc's set-up may turn it
  // into a line (a nearly straight arc), but it is intersected as an arc.
  Arc arc;
  LineSetup la, lb;
  if (ka == kArc) arc = arcgeometry(gr, a);
  if (kb == kArc) arc = arcgeometry(gr, b);
  if (ka == kLine) la = lineof(gr, a, mergetol);
  if (kb == kLine) lb = lineof(gr, b, mergetol);

  Pair pair{gr, count + 1, count + 1};
  const bool connectorpossible = nsel == 2;
  if (ka == kLine && kb == kLine) {
    LineWork lw;
    lw.base1 = la.base;
    lw.dir1 = la.dir;
    lw.base2 = lb.base;
    lw.dir2 = lb.dir;
    intersectparams(lw, 0);
    if (lw.value != 0) {
      const double s = lw.param1, t = lw.param2;
      const Point xa = twolinestep(pair, la, s, t, lb.tau, extendmode);
      const Point xb = twolinestep(pair, lb, t, s, la.tau, extendmode);
      // Skew lines in space: join the two split points or extension ends.
      if (connectorpossible && pair.next > pair.first && norm(xb - xa) > mergetol) pair.add(xa, xb);
    }
  } else if ((ka == kLine && kb == kArc) || (ka == kArc && kb == kLine)) {
    const LineSetup& l = ka == kLine ? la : lb;
    if (arc.ok) {
      LineWork lw;
      lw.base1 = l.base;
      lw.dir1 = l.dir;
      intersectparams(lw, 1, &arc);
      if (lw.value != 0) circlecase(pair, l, lw.param1, lw.param2, extendmode);
    }
  }

  for (int g = pair.first; g < pair.next; ++g) {
    const int k = ++sel(0, 0);
    sel(k, 0) = g;
    sel(k, 1) = 0;
  }
  if (pair.next > pair.first) gr(0, 0, 0) = static_cast<float>(pair.next - 1);
  return IntersectStatus::Done;
}

IntersectStatus intersectextend(EntityTable& gr, Selection& sel, bool extendmode, double mergetol) {
  const int n = std::clamp(sel(0, 0), 0, sel.ubound0());
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      if (intersectpair(gr, sel, i, j, extendmode, mergetol) == IntersectStatus::Full)
        return IntersectStatus::Full;
  return IntersectStatus::Done;
}

}  // namespace geometry

#include "editing/pick.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "model/entities.h"
#include "views/elementdata.h"

namespace editing {

namespace {

constexpr double kPi = 3.14159265358979;

struct Pointer {
  double u, w;
};

// Projects the scaled point (x, y, z); leaves it as the current point.
void project(PickView& pv, double x, double y, double z) {
  pv.proj.curx = x;
  pv.proj.cury = y;
  pv.proj.curz = z;
  views::projectpoint(pv.proj, pv.cam, pv.layout);
}

double planedist(const PickView& pv, const Pointer& p) {
  return std::hypot(pv.proj.projx - p.u, pv.proj.projy - p.w);
}

double zoom(const PickView& pv) { return static_cast<double>(pv.cam.viewzoom); }

// Projects viewzoom x the model point (x, y, z); returns the picture-plane
// distance to the pointer.
double projectmodel(PickView& pv, const Pointer& p, double x, double y, double z) {
  const double s = zoom(pv);
  project(pv, s * x, s * y, s * z);
  return planedist(pv, p);
}

// The nearest-candidate rule of nodes and elements: nearer on the picture
// plane, or as near and nearer in space to the clicked point; the first met
// stays among equals.
struct Best {
  double d2 = kFar, d3 = kFar;
  bool offer(double a2, double a3) {
    if (a2 < d2 || (a2 == d2 && a3 < d3)) {
      d2 = a2;
      d3 = a3;
      return true;
    }
    return false;
  }
};

double spacedist(const PickView& pv, const PickState& s) {
  const double dx = pv.proj.curx - s.foundx, dy = pv.proj.cury - s.foundy,
               dz = pv.proj.curz - s.foundz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void startpick(PickState& s, PickView& pv) {
  views::setview(pv.proj, pv.cam);
  s.foundx = pv.proj.curx;
  s.foundy = pv.proj.cury;
  s.foundz = pv.proj.curz;
}

void backtoclick(const PickState& s, PickView& pv, const Pointer& p) {
  pv.proj.curx = s.foundx;
  pv.proj.cury = s.foundy;
  pv.proj.curz = s.foundz;
  pv.proj.projx = p.u;
  pv.proj.projy = p.w;
}


float gpoint(const model::Model& m, int g, int k, int c) { return m.graphics(g, k, c); }

// Node candidate n: offered to the best so far.
void offernode(const model::Model& m, PickState& s, PickView& pv, const Pointer& p, Best& best,
               int n) {
  const double d2 = projectmodel(pv, p, m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
  if (best.offer(d2, spacedist(pv, s))) s.picknode = n;
}

// Steps 5 to 8 of the node pick, after the node candidates.
void finishnodepick(model::Model& m, PickState& s, PickView& pv, const PickKinds& k,
                    const Pointer& p) {
  if (k.graphicsshown && k.graphics) {
    backtoclick(s, pv, p);
    findgraphic(m, s, pv);
    s.snapgpoint = s.pickentity;
  }
  if (s.picknode == 0 && s.pickentity == 0) {
    backtoclick(s, pv, p);
    return;
  }
  const float z = pv.cam.viewzoom;
  if (s.pickdist < s.pickbest) {
    s.snapdist = s.pickdist;
    s.picknode = 0;
    pv.proj.curx = z * gpoint(m, s.pickentity, s.pickpoint, 1);
    pv.proj.cury = z * gpoint(m, s.pickentity, s.pickpoint, 2);
    pv.proj.curz = z * gpoint(m, s.pickentity, s.pickpoint, 3);
  } else {
    s.snapdist = s.pickbest;
    s.pickentity = 0;
    pv.proj.curx = z * m.nodes(0, s.picknode, 0);
    pv.proj.cury = z * m.nodes(0, s.picknode, 1);
    pv.proj.curz = z * m.nodes(0, s.picknode, 2);
  }
  views::setview(pv.proj, pv.cam);
  views::projectpoint(pv.proj, pv.cam, pv.layout);
}

void startnodepick(PickState& s, PickView& pv, Pointer& p) {
  startpick(s, pv);
  s.picknode = s.pickpoint = s.pickentity = 0;
  s.pickbest = kFar;
  s.pickdist = kFar;
  p = {pv.proj.projx, pv.proj.projy};
  s.mouseu = p.u;
  s.mousev = p.w;
}

}  // namespace

void findnode(model::Model& m, PickState& s, PickView& pv, const PickKinds& k) {
  if (pv.set.viewset != 0) {
    findnodevisible(m, s, pv, k);
    return;
  }
  Pointer p{};
  startnodepick(s, pv, p);
  Best best;
  if (k.nodes) {
    const int count = views::nodelimit(m);
    for (int n = 1; n <= count; ++n) offernode(m, s, pv, p, best, n);
  }
  s.pickbest = best.d2;
  finishnodepick(m, s, pv, k, p);
}

void findnodevisible(model::Model& m, PickState& s, PickView& pv, const PickKinds& k) {
  Pointer p{};
  startnodepick(s, pv, p);
  Best best;
  if (k.nodes) {
    // A node used by several shown elements is a candidate once: its later
    // tests could never replace it (equal distances keep the first).
    const int count = views::nodelimit(m);
    const int slots = views::slotlimit(m);
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(count) + 1, 0);
    for (int e = 1; e <= slots; ++e) {
      if (!pv.set.shown(e)) continue;
      const views::ElementNodes en = views::elementnodes(m, e, count);
      for (int i = 1; i <= en.count; ++i) {
        const int n = en.node[i];
        if (seen[n]) continue;
        seen[n] = 1;
        offernode(m, s, pv, p, best, n);
      }
    }
  }
  s.pickbest = best.d2;
  finishnodepick(m, s, pv, k, p);
}

void findelement(const model::Model& m, PickState& s, PickView& pv) {
  startpick(s, pv);
  s.pickelem = 0;
  const Pointer p{pv.proj.projx, pv.proj.projy};
  Best best;
  const int count = views::nodelimit(m);
  const int slots = views::slotlimit(m);
  const float z = pv.cam.viewzoom;
  for (int e = 1; e <= slots; ++e) {
    if (!pv.set.shown(e)) continue;
    const views::ElementNodes en = views::elementnodes(m, e, count);
    if (en.count == 0) continue;
    double x = 0, y = 0, w = 0;
    for (int i = 1; i <= en.count; ++i) {
      x += z * m.nodes(0, en.node[i], 0);
      y += z * m.nodes(0, en.node[i], 1);
      w += z * m.nodes(0, en.node[i], 2);
    }
    project(pv, x / en.count, y / en.count, w / en.count);
    if (best.offer(planedist(pv, p), spacedist(pv, s))) s.pickelem = e;
  }
  s.pickbest = best.d2;
  backtoclick(s, pv, p);
}

void findpatch(const model::Model& m, PickState& s, PickView& pv) {
  startpick(s, pv);
  s.pickpatch = 0;
  const Pointer p{pv.proj.projx, pv.proj.projy};
  double best = kFar;
  const int npatches = m.patches.data.empty()
                           ? 0
                           : std::max(0, std::min(m.patchcount(), m.patches.ubound0()));
  const int glimit = graphiclimit(m);
  const float z = pv.cam.viewzoom;
  for (int pt = 1; pt <= npatches; ++pt) {
    double sx = 0, sy = 0, sz = 0;
    int count = 0;
    const int sides = std::min(m.patches(pt, 0, 0), m.patches.ubound1());
    for (int side = 1; side <= sides; ++side) {
      const int k = std::min(m.patches(pt, side, 0), m.patches.ubound2());
      for (int j = 1; j <= k; ++j) {
        const int g = m.patches(pt, side, j);
        if (g < 1 || g > glimit) continue;
        const int last = m.graphics(g, 0, 0) == 3 ? 3 : 2;
        for (int q = 1; q <= last; ++q) {
          sx += z * gpoint(m, g, q, 1);
          sy += z * gpoint(m, g, q, 2);
          sz += z * gpoint(m, g, q, 3);
        }
        count += last;
      }
    }
    if (count == 0) continue;
    project(pv, sx / count, sy / count, sz / count);
    const double d = planedist(pv, p);
    if (d < best) {
      best = d;
      s.pickpatch = pt;
    }
  }
  s.pickbest = best;
  backtoclick(s, pv, p);
}

void snapdecide(PickState& s, views::Projection& proj, double unitlength) {
  if (2 * unitlength < s.snapdist) {
    proj.curx = s.foundx;
    proj.cury = s.foundy;
    proj.curz = s.foundz;
    s.pickentity = 0;
    s.picknode = 0;
  }
}

namespace {

// Picture-plane distance from the pointer to the segment between the
// projected points (x1, y1) and (x2, y2) of length len > 0.
double segmentdist(const Pointer& p, double x1, double y1, double x2, double y2, double len,
                   double d1, double d2) {
  if (d1 == 0) return 0;
  const double t = ((p.u - x1) * (x2 - x1) + (p.w - y1) * (y2 - y1)) / len;
  if (t < 0 || t > len) return d1 < d2 ? d1 : d2;
  const double q = d1 * d1 - t * t;
  return q > 0 ? std::sqrt(q) : 0;
}

}  // namespace

void findgraphic(model::Model& m, PickState& s, PickView& pv) {
  s.pickdist = kFar;
  s.foundx = pv.proj.curx;
  s.foundy = pv.proj.cury;
  s.foundz = pv.proj.curz;
  const Pointer p{pv.proj.projx, pv.proj.projy};
  double vertexbest = kFar;
  views::setview(pv.proj, pv.cam);
  const int count = graphiclimit(m);

  auto projectpoint = [&](const geometry::Point& q) { return projectmodel(pv, p, q.x, q.y, q.z); };
  // The defining point of g nearest to the pointer (the first among equals).
  auto nearestpoint = [&](int g) {
    double best = kFar;
    int point = 0;
    for (int q = 1; q <= 3; ++q) {
      const double d = projectpoint(geometry::entitypoint(m.graphics, g, q));
      if (d < best) {
        best = d;
        point = q;
      }
    }
    return std::pair<int, double>(point, best);
  };
  // A sample of a curved entity at picture-plane distance d.
  auto offersample = [&](int g, double d) {
    if (!(d < s.pickdist)) return;
    s.pickdist = d;
    s.pickentity = g;
    const auto [point, dist] = nearestpoint(g);
    s.pickpoint = point;
    vertexbest = dist;
  };
  // A line, or an arc whose points define no circle, by its segment.
  auto offerline = [&](int g, const geometry::Point& a, const geometry::Point& b) {
    projectpoint(a);
    const double x1 = pv.proj.projx, y1 = pv.proj.projy;
    projectpoint(b);
    const double x2 = pv.proj.projx, y2 = pv.proj.projy;
    const double len = std::hypot(x2 - x1, y2 - y1);
    if (len == 0) return;  // seen end-on
    const double d1 = std::hypot(p.u - x1, p.w - y1);
    const double d2 = std::hypot(p.u - x2, p.w - y2);
    const double d = segmentdist(p, x1, y1, x2, y2, len, d1, d2);
    if (!(d < s.pickdist)) return;
    s.pickdist = d;
    s.pickentity = g;
    if (d1 > d2) {
      s.pickpoint = 2;
      vertexbest = d2;
    } else {
      s.pickpoint = 1;
      vertexbest = d1;
    }
  };

  for (int g = 1; g <= count; ++g) {
    const float kind = m.graphics(g, 0, 0);
    if (kind == 1) {
      offerline(g, geometry::entitypoint(m.graphics, g, 1), geometry::entitypoint(m.graphics, g, 2));
    } else if (kind == 2) {
      const geometry::Curve c = geometry::loadcurve(m.graphics, g);
      for (int k = 0; k <= 100; ++k) offersample(g, projectpoint(geometry::bezierpoint(c, 0.01 * k)));
    } else if (kind == 3) {
      const geometry::Arc arc = geometry::arcgeometry(m.graphics, g);
      if (!arc.ok) {
        offerline(g, arc.p1, arc.p2);
        continue;
      }
      const int samples = static_cast<int>(std::floor(arc.sweep * 180 / kPi / 5 + 0.5));
      for (int i = 1; i <= samples; ++i)
        offersample(g, projectpoint(geometry::pointonarc(arc, i * arc.sweep / samples)));
    }
  }
  s.pickdist = vertexbest;
}

void findonline(model::Model& m, PickState& s, PickView& pv, int g) {
  if (g < 1 || g > graphiclimit(m)) return;
  const float kind = m.graphics(g, 0, 0);
  if (kind != 1 && kind != 2 && kind != 3) return;
  double best = s.pickbest;
  int besti = 0;
  const Pointer p{s.mouseu, s.mousev};
  const geometry::Division div = geometry::divisionof(m.graphics, g);
  const geometry::Shape shape = geometry::loadshape(m.graphics, g);
  views::setview(pv.proj, pv.cam);
  for (int i = 0; i <= div.n; ++i) {
    const geometry::Point q = shape.at(geometry::gradedparam(i, div));
    const double d = projectmodel(pv, p, q.x, q.y, q.z);
    if (d < best) {
      best = d;
      besti = i;
      s.picknode = 0;
    }
  }
  geometry::Point at = shape.at(geometry::gradedparam(besti, div));
  if (kind != 1) {
    // The third defining point of a curve or an arc snaps too.
    const geometry::Point third = geometry::entitypoint(m.graphics, g, 3);
    if (projectmodel(pv, p, third.x, third.y, third.z) < best) at = third;
  }
  pv.proj.curx = at.x;
  pv.proj.cury = at.y;
  pv.proj.curz = at.z;
  if (besti != 0) s.picknode = 0;
  s.snapdist = best;
}

}  // namespace editing

#include "editing/pick.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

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

int graphiclimit(const model::Model& m) {
  if (m.graphics.data.empty()) return 0;
  const int c = m.graphiccount();
  return c < 0 ? 0 : (c > m.graphics.ubound0() ? m.graphics.ubound0() : c);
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
                    EntityShapes* shapes, const Pointer& p) {
  if (k.graphicsshown && k.graphics) {
    backtoclick(s, pv, p);
    findgraphic(m, s, pv, shapes);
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

void findnode(model::Model& m, PickState& s, PickView& pv, const PickKinds& k,
              EntityShapes* shapes) {
  if (pv.set.viewset != 0) {
    findnodevisible(m, s, pv, k, shapes);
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
  finishnodepick(m, s, pv, k, shapes, p);
}

void findnodevisible(model::Model& m, PickState& s, PickView& pv, const PickKinds& k,
                     EntityShapes* shapes) {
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
  finishnodepick(m, s, pv, k, shapes, p);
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

void findgraphic(model::Model& m, PickState& s, PickView& pv, EntityShapes* shapes) {
  s.pickdist = kFar;
  s.foundx = pv.proj.curx;
  s.foundy = pv.proj.cury;
  s.foundz = pv.proj.curz;
  const Pointer p{pv.proj.projx, pv.proj.projy};
  double vertexbest = kFar;
  views::setview(pv.proj, pv.cam);
  const int count = graphiclimit(m);

  // The defining point of g nearest to the pointer (the first among equals).
  auto nearestpoint = [&](int g) {
    double best = kFar;
    int point = 0;
    for (int q = 1; q <= 3; ++q) {
      const double d = projectmodel(pv, p, gpoint(m, g, q, 1), gpoint(m, g, q, 2), gpoint(m, g, q, 3));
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

  for (int g = 1; g <= count; ++g) {
    const float kind = m.graphics(g, 0, 0);
    if (kind == 1) {
      projectmodel(pv, p, gpoint(m, g, 1, 1), gpoint(m, g, 1, 2), gpoint(m, g, 1, 3));
      const double x1 = pv.proj.projx, y1 = pv.proj.projy;
      projectmodel(pv, p, gpoint(m, g, 2, 1), gpoint(m, g, 2, 2), gpoint(m, g, 2, 3));
      const double x2 = pv.proj.projx, y2 = pv.proj.projy;
      const double len = std::hypot(x2 - x1, y2 - y1);
      if (len == 0) continue;  // seen end-on
      const double d1 = std::hypot(p.u - x1, p.w - y1);
      const double d2 = std::hypot(p.u - x2, p.w - y2);
      double d;
      if (d1 == 0) {
        d = 0;
      } else {
        const double t = ((p.u - x1) * (x2 - x1) + (p.w - y1) * (y2 - y1)) / len;
        if (t < 0 || t > len) {
          d = d1 < d2 ? d1 : d2;
        } else {
          const double q = d1 * d1 - t * t;
          d = q > 0 ? std::sqrt(q) : 0;
        }
      }
      if (d < s.pickdist) {
        s.pickdist = d;
        s.pickentity = g;
        if (d1 > d2) {
          s.pickpoint = 2;
          vertexbest = d2;
        } else {
          s.pickpoint = 1;
          vertexbest = d1;
        }
      }
    } else if (kind == 2 && shapes) {
      shapes->loadcurve(m, g);
      for (int k = 0; k <= 100; ++k) {
        double x, y, z;
        shapes->curvepoint(0.01 * k, x, y, z);
        offersample(g, projectmodel(pv, p, x, y, z));
      }
    } else if (kind == 3 && shapes) {
      m.curnnodes = 3;
      const double sweep = shapes->arcgeometry(m, g);
      const int samples = static_cast<int>(std::floor(sweep * 180 / kPi / 5 + 0.5));
      for (int i = 1; i <= samples; ++i) {
        double x, y, z;
        shapes->arcpoint(i * sweep / samples, x, y, z);
        offersample(g, projectmodel(pv, p, x, y, z));
      }
    }
  }
  s.pickdist = vertexbest;
}

double divisionfraction(int i, int n, double r) {
  if (n <= 0) n = 1;
  if (!(r > 0)) r = 1;
  const double f = static_cast<double>(i) / n;
  return r >= 1 ? std::pow(f, r) : 1 - std::pow(1 - f, 1 / r);
}

void findonline(model::Model& m, PickState& s, PickView& pv, int g, EntityShapes* shapes) {
  double best = s.pickbest;
  int besti = 0;
  if (g < 1 || g > graphiclimit(m)) return;
  const Pointer p{s.mouseu, s.mousev};
  const int n = std::max(1, static_cast<int>(m.graphics(g, 0, 1)));
  const double r = m.graphics(g, 0, 2) > 0 ? m.graphics(g, 0, 2) : 1.0;
  const float kind = m.graphics(g, 0, 0);

  auto offer = [&](int i, double x, double y, double w) {
    // x, y, w: model point of division point i
    const double d = projectmodel(pv, p, x, y, w);
    if (d < best) {
      best = d;
      besti = i;
      s.picknode = 0;
    }
  };
  auto setcurrent = [&](double x, double y, double w) {
    pv.proj.curx = x;
    pv.proj.cury = y;
    pv.proj.curz = w;
  };

  if (kind == 1) {
    const double x1 = gpoint(m, g, 1, 1), y1 = gpoint(m, g, 1, 2), z1 = gpoint(m, g, 1, 3);
    const double dx = gpoint(m, g, 2, 1) - x1, dy = gpoint(m, g, 2, 2) - y1,
                 dz = gpoint(m, g, 2, 3) - z1;
    views::setview(pv.proj, pv.cam);
    for (int i = 0; i <= n; ++i) {
      const double f = divisionfraction(i, n, r);
      offer(i, x1 + f * dx, y1 + f * dy, z1 + f * dz);
    }
    const double f = divisionfraction(besti, n, r);
    setcurrent(x1 + f * dx, y1 + f * dy, z1 + f * dz);
  } else if ((kind == 2 || kind == 3) && shapes) {
    double sweep = 1;
    if (kind == 2) {
      shapes->loadcurve(m, g);
    } else {
      m.curnnodes = 3;
      sweep = shapes->arcgeometry(m, g);
    }
    auto sample = [&](double f, double& x, double& y, double& w) {
      if (kind == 2)
        shapes->curvepoint(f, x, y, w);
      else
        shapes->arcpoint(f * sweep, x, y, w);
    };
    views::setview(pv.proj, pv.cam);
    for (int i = 0; i <= n; ++i) {
      double x, y, w;
      sample(divisionfraction(i, n, r), x, y, w);
      offer(i, x, y, w);
    }
    const double x3 = gpoint(m, g, 3, 1), y3 = gpoint(m, g, 3, 2), z3 = gpoint(m, g, 3, 3);
    if (projectmodel(pv, p, x3, y3, z3) < best) {
      setcurrent(x3, y3, z3);
    } else {
      double x, y, w;
      sample(divisionfraction(besti, n, r), x, y, w);
      setcurrent(x, y, w);
    }
  } else {
    return;
  }
  if (besti != 0) s.picknode = 0;
  s.snapdist = best;
}

}  // namespace editing

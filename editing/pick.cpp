#include "editing/pick.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "model/entities.h"
#include "views/elementdata.h"
#include "views/viewstate.h"

namespace editing {

namespace {

struct Pointer {
  double u, w;
};

double planedist(const views::Projected& q, const Pointer& p) { return std::hypot(q.px - p.u, q.py - p.w); }

// A candidate point as the pick sees it: scaled and projected.
struct Candidate {
  views::Point3 at;
  views::Projected p;
};

// The view's projection with the pointer the pick measures from.
struct Picker {
  views::Projection proj;
  Pointer p;
  explicit Picker(const PickView& pv) : proj(pv.cam, pv.layout), p{pv.click.px, pv.click.py} {}
  Candidate scaled(double x, double y, double z) const { return {{x, y, z}, proj(x, y, z)}; }
  // viewzoom x the model point (x, y, z).
  Candidate model(double x, double y, double z) const {
    const double s = proj.camera().viewzoom;
    return scaled(s * x, s * y, s * z);
  }
  double dist(const Candidate& c) const { return planedist(c.p, p); }
};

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

double spacedist(const views::Point3& a, const PickState& s) {
  const double dx = a.x - s.found.x, dy = a.y - s.found.y, dz = a.z - s.found.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void startpick(PickState& s, const PickView& pv) {
  s.found = pv.click.scaled;
  s.at = s.found;
}


float gpoint(const model::Model& m, int g, int k, int c) { return m.graphics(g, k, c); }

// Node candidate n: offered to the best so far.
void offernode(const model::Model& m, PickState& s, const Picker& pk, Best& best, int n) {
  const Candidate c = pk.model(m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
  if (best.offer(pk.dist(c), spacedist(c.at, s))) s.picknode = n;
}

// Steps 5 to 8 of the node pick, after the node candidates.
void finishnodepick(model::Model& m, PickState& s, const PickView& pv, const PickKinds& k) {
  if (k.graphicsshown && k.graphics) {
    findgraphic(m, s, pv);
    s.snapgpoint = s.pickentity;
  }
  s.at = s.found;
  if (s.picknode == 0 && s.pickentity == 0) return;
  const float z = pv.cam.viewzoom;
  if (s.pickdist < s.pickbest) {
    s.snapdist = s.pickdist;
    s.picknode = 0;
    s.at = {z * gpoint(m, s.pickentity, s.pickpoint, 1), z * gpoint(m, s.pickentity, s.pickpoint, 2),
            z * gpoint(m, s.pickentity, s.pickpoint, 3)};
  } else {
    s.snapdist = s.pickbest;
    s.pickentity = 0;
    s.at = {z * m.nodes(0, s.picknode, 0), z * m.nodes(0, s.picknode, 1), z * m.nodes(0, s.picknode, 2)};
  }
}

void startnodepick(PickState& s, const PickView& pv) {
  startpick(s, pv);
  s.picknode = s.pickpoint = s.pickentity = 0;
  s.pickbest = kFar;
  s.pickdist = kFar;
  s.mouseu = pv.click.px;
  s.mousev = pv.click.py;
}

}  // namespace

double pickprecision(const views::Camera& cam, const views::Layout& layout, const views::Point3& at) {
  const views::Projection proj(cam, layout);
  const double f = std::fabs(proj.perspective(proj(at)));
  const double zoom = views::clampzoom(cam.viewzoom);
  const double across = layout.scalex > 0 ? layout.scalex : 1.0;
  // The ring's width on the picture plane, then at the point's depth, then
  // in model units.
  const double width = 2 * views::kNodeMarkerRadius / across;
  return f > 0 ? width / (f * zoom) : 0.0;
}

void notemadebyclick(PickState& s, const model::Model& m, int n, const views::Camera& cam,
                     const views::Layout& layout) {
  if (n < 1 || n > views::nodelimit(m)) return;
  const float x = m.nodes(0, n, 0), y = m.nodes(0, n, 1), z = m.nodes(0, n, 2);
  const double zoom = views::clampzoom(cam.viewzoom);
  const double reach = pickprecision(cam, layout, {zoom * x, zoom * y, zoom * z});
  if (reach > 0 && std::isfinite(reach)) s.made.push_back({x, y, z, static_cast<float>(reach)});
}

namespace {

bool before(const MadeByClick& a, const MadeByClick& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.y != b.y) return a.y < b.y;
  return a.z < b.z;
}
bool sameplace(const MadeByClick& a, const MadeByClick& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

}  // namespace

MadeLookup::MadeLookup(const std::vector<MadeByClick>& made) {
  for (const MadeByClick& c : made)
    if (std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) sorted_.push_back(c);
  std::sort(sorted_.begin(), sorted_.end(), [](const MadeByClick& a, const MadeByClick& b) {
    return before(a, b) || (sameplace(a, b) && a.reach > b.reach);
  });
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end(), sameplace), sorted_.end());
}

float MadeLookup::reach(float x, float y, float z) const {
  const MadeByClick key{x, y, z, 0};
  const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key, before);
  return it != sorted_.end() && sameplace(*it, key) ? it->reach : 0.0f;
}

void findnode(model::Model& m, PickState& s, const PickView& pv, const PickKinds& k) {
  if (pv.set.viewset != 0) {
    findnodevisible(m, s, pv, k);
    return;
  }
  startnodepick(s, pv);
  const Picker pk(pv);
  Best best;
  if (k.nodes) {
    const int count = views::nodelimit(m);
    for (int n = 1; n <= count; ++n) offernode(m, s, pk, best, n);
  }
  s.pickbest = best.d2;
  finishnodepick(m, s, pv, k);
}

void findnodevisible(model::Model& m, PickState& s, const PickView& pv, const PickKinds& k) {
  startnodepick(s, pv);
  const Picker pk(pv);
  Best best;
  if (k.nodes) {
    // A node used by several shown elements is a candidate once: its later
    // tests could never replace it (equal distances keep the first).
    const int count = views::nodelimit(m);
    const int lastslot = views::slotlimit(m);
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(count) + 1, 0);
    for (int e = 1; e <= lastslot; ++e) {
      if (!pv.set.shown(e)) continue;
      const views::ElementNodes en = views::elementnodes(m, e, count);
      for (int i = 1; i <= en.count; ++i) {
        const int n = en.node[i];
        if (seen[n]) continue;
        seen[n] = 1;
        offernode(m, s, pk, best, n);
      }
    }
  }
  s.pickbest = best.d2;
  finishnodepick(m, s, pv, k);
}

void findelement(const model::Model& m, PickState& s, const PickView& pv) {
  startpick(s, pv);
  s.pickelem = 0;
  const Picker pk(pv);
  Best best;
  const int count = views::nodelimit(m);
  const int lastslot = views::slotlimit(m);
  const float z = pv.cam.viewzoom;
  for (int e = 1; e <= lastslot; ++e) {
    if (!pv.set.shown(e)) continue;
    const views::ElementNodes en = views::elementnodes(m, e, count);
    if (en.count == 0) continue;
    double x = 0, y = 0, w = 0;
    for (int i = 1; i <= en.count; ++i) {
      x += z * m.nodes(0, en.node[i], 0);
      y += z * m.nodes(0, en.node[i], 1);
      w += z * m.nodes(0, en.node[i], 2);
    }
    const Candidate c = pk.scaled(x / en.count, y / en.count, w / en.count);
    if (best.offer(pk.dist(c), spacedist(c.at, s))) s.pickelem = e;
  }
  s.pickbest = best.d2;
}

void findpatch(const model::Model& m, PickState& s, const PickView& pv) {
  startpick(s, pv);
  s.pickpatch = 0;
  const Picker pk(pv);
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
    const double d = pk.dist(pk.scaled(sx / count, sy / count, sz / count));
    if (d < best) {
      best = d;
      s.pickpatch = pt;
    }
  }
  s.pickbest = best;
}

void snapdecide(PickState& s, double unitlength) {
  if (2 * unitlength < s.snapdist) {
    s.at = s.found;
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

void findgraphic(model::Model& m, PickState& s, const PickView& pv) {
  s.pickdist = kFar;
  startpick(s, pv);
  const Picker pk(pv);
  const Pointer& p = pk.p;
  double vertexbest = kFar;
  const int count = graphiclimit(m);

  auto projected = [&](const geometry::Point& q) { return pk.model(q.x, q.y, q.z).p; };
  auto projectpoint = [&](const geometry::Point& q) { return planedist(projected(q), p); };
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
    const views::Projected pa = projected(a);
    const double x1 = pa.px, y1 = pa.py;
    const views::Projected pb = projected(b);
    const double x2 = pb.px, y2 = pb.py;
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
      const int samples = static_cast<int>(std::floor(arc.sweep * 180 / std::numbers::pi / 5 + 0.5));
      for (int i = 1; i <= samples; ++i)
        offersample(g, projectpoint(geometry::pointonarc(arc, i * arc.sweep / samples)));
    }
  }
  s.pickdist = vertexbest;
}

std::optional<views::Point3> findonline(model::Model& m, PickState& s, const PickView& pv, int g) {
  if (g < 1 || g > graphiclimit(m)) return std::nullopt;
  const float kind = m.graphics(g, 0, 0);
  if (kind != 1 && kind != 2 && kind != 3) return std::nullopt;
  double best = s.pickbest;
  int besti = 0;
  Picker pk(pv);
  pk.p = {s.mouseu, s.mousev};
  const geometry::Division div = geometry::divisionof(m.graphics, g);
  const geometry::Shape shape = geometry::loadshape(m.graphics, g);
  for (int i = 0; i <= div.n; ++i) {
    const geometry::Point q = shape.at(geometry::gradedparam(i, div));
    const double d = pk.dist(pk.model(q.x, q.y, q.z));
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
    if (pk.dist(pk.model(third.x, third.y, third.z)) < best) at = third;
  }
  if (besti != 0) s.picknode = 0;
  s.snapdist = best;
  return views::Point3{at.x, at.y, at.z};
}

}  // namespace editing

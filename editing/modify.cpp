#include "editing/modify.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numbers>
#include <vector>
#include <charconv>
#include <cmath>
#include <functional>

namespace editing {

namespace {

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

bool isdigit(char c) { return c >= '0' && c <= '9'; }


// Runs f(x, y, z) on the coordinates of every selected node, then of every
// selected graphic point.
void forselected(model::Model& m, const model::Selection& s,
                 const std::function<void(float& x, float& y, float& z)>& f) {
  const int nodes = nodelimit(m);
  if (!s.selnodes.empty()) {
    const int count = std::clamp(s.selnodes[0], 0, static_cast<int>(s.selnodes.size()) - 1);
    for (int i = 1; i <= count; ++i) {
      const int n = s.selnodes[i];
      if (n < 1 || n > nodes) continue;
      f(m.nodes(0, n, 0), m.nodes(0, n, 1), m.nodes(0, n, 2));
    }
  }
  const int entities = graphiclimit(m);
  if (!s.selgpoints.data.empty()) {
    const int count = std::clamp(s.selgpoints(0, 0), 0, s.selgpoints.ubound0());
    for (int i = 1; i <= count; ++i) {
      const int g = s.selgpoints(i, 0), p = s.selgpoints(i, 1);
      if (g < 1 || g > entities || p < 1 || p > 3) continue;
      f(m.graphics(g, p, 1), m.graphics(g, p, 2), m.graphics(g, p, 3));
    }
  }
}

using Place = std::array<double, 3>;

// Gives every selected node and graphic point the place `to` computes from
// where it is, in single precision as the tables hold it. When a place lies
// beyond what the model files hold, nothing moves: false.
bool placeselected(model::Model& m, const model::Selection& s, const std::function<Place(const Place&)>& to) {
  std::vector<std::array<float*, 3>> at;
  std::vector<Place> places;
  bool fits = true;
  forselected(m, s, [&](float& x, float& y, float& z) {
    const Place p = to({x, y, z});
    for (double v : p) fits = fits && std::fabs(v) <= std::numeric_limits<float>::max();
    at.push_back({&x, &y, &z});
    places.push_back(p);
  });
  if (!fits) return false;
  for (std::size_t i = 0; i < at.size(); ++i)
    for (int k = 0; k < 3; ++k) *at[i][k] = static_cast<float>(places[i][k]);
  return true;
}

// The turned offset rounded half up to six decimals.
double round6(double x) { return std::floor(x * 1000000.0 + 0.5) / 1000000.0; }

}  // namespace

bool CommandArgs::star(int k) const { return trimmed(cmdfields[k]) == "*"; }
bool CommandArgs::empty(int k) const { return trimmed(cmdfields[k]).empty(); }

std::optional<double> readnumber(std::string_view text) {
  std::string_view t = trimmed(text);
  if (t.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  const std::size_t start = i;
  std::size_t digits = 0;
  while (i < t.size() && isdigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isdigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expdigits = 0;
    while (i < t.size() && isdigit(t[i])) ++i, ++expdigits;
    if (expdigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double v = 0;
  const char* first = t.data() + start;
  const char* last = t.data() + t.size();
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

const char* const kReadingError = "Error reading input";

std::string formaterror(int field, const std::string& text) {
  return "Error format direct input command: field " + std::to_string(field) + " \"" + text +
         "\" is not a number. Use ; as list seperator";
}

std::string rangeerror(int field, const std::string& text) {
  return "Error format direct input command: field " + std::to_string(field) + ": the number \"" + text +
         "\" is out of range";
}

std::string parseargs(const std::string& commandtext, CommandArgs& a, FieldRule rule) {
  CommandArgs out;
  const std::string args = commandtext.size() > 3 ? commandtext.substr(3) : std::string();
  int k = 1;
  for (char ch : args) {
    if (ch == ';') {
      ++k;
      continue;
    }
    if (k > 3) return kReadingError;
    out.cmdfields[k] += ch;
  }
  double* values[4] = {nullptr, &out.cmdval1, &out.cmdval2, &out.cmdval3};
  for (int f = 1; f <= 3; ++f) {
    if (out.empty(f) || out.star(f)) continue;
    if (const auto v = readnumber(out.cmdfields[f])) {
      if (std::fabs(*v) > std::numeric_limits<float>::max()) return rangeerror(f, out.cmdfields[f]);
      *values[f] = *v;
    } else if (!(rule == FieldRule::Name && f == 1)) {
      return formaterror(f, out.cmdfields[f]);
    }
  }
  a = out;
  return {};
}

// ---- transforms ------------------------------------------------------------------

void selcentroid(const model::Model& m, const model::Selection& s, Centroid& c) {
  double sx = 0, sy = 0, sz = 0;
  long long count = 0;
  forselected(const_cast<model::Model&>(m), s, [&](float& x, float& y, float& z) {
    sx += x;
    sy += y;
    sz += z;
    ++count;
  });
  if (count == 0) return;
  c.selcenx = sx / static_cast<double>(count);
  c.selceny = sy / static_cast<double>(count);
  c.selcenz = sz / static_cast<double>(count);
}

bool movedeltasel(model::Model& m, const model::Selection& s, double dx, double dy, double dz) {
  return placeselected(m, s, [&](const Place& p) { return Place{p[0] + dx, p[1] + dy, p[2] + dz}; });
}

bool moveabsolutesel(model::Model& m, const model::Selection& s, const CommandArgs& a) {
  const bool keep[3] = {a.star(1), a.star(2), a.star(3)};
  return placeselected(m, s, [&](const Place& p) {
    return Place{keep[0] ? p[0] : a.cmdval1, keep[1] ? p[1] : a.cmdval2, keep[2] ? p[2] : a.cmdval3};
  });
}

bool rotatesel(model::Model& m, const model::Selection& s, char axis, const CommandArgs& a,
               Centroid& c) {
  const double angle = a.cmdval1 / 180.0 * std::numbers::pi;
  const double co = std::cos(angle), si = std::sin(angle);
  selcentroid(m, s, c);
  // The plane of rotation (p, q), the centre subtracted and the point added back.
  double cp, cq;
  switch (axis) {
    case 'x': cp = c.selceny, cq = c.selcenz; break;
    case 'y': cp = c.selcenx, cq = c.selcenz; break;
    default: cp = a.cmdval2, cq = a.cmdval3; break;
  }
  const double ap = a.cmdval2, aq = a.cmdval3;
  const int ip = axis == 'x' ? 1 : 0, iq = axis == 'z' ? 1 : 2;
  return placeselected(m, s, [&](const Place& from) {
    Place r = from;
    const double dp = r[ip] - cp, dq = r[iq] - cq;
    const double np = dp * co - dq * si;
    const double nq = dp * si + dq * co;
    r[ip] = round6(np) + ap;
    r[iq] = round6(nq) + aq;
    return r;
  });
}

bool scalesel(model::Model& m, const model::Selection& s, const CommandArgs& a) {
  double factor[3];
  for (int k = 0; k < 3; ++k) {
    const double v = a.value(k + 1);
    factor[k] = a.star(k + 1) || v == 0 ? 1.0 : v;
  }
  return placeselected(m, s, [&](const Place& p) {
    return Place{p[0] * factor[0], p[1] * factor[1], p[2] * factor[2]};
  });
}

bool mirrorsel(model::Model& m, const model::Selection& s, char axis, const CommandArgs& a,
               Centroid& c) {
  double* cen = axis == 'x' ? &c.selcenx : axis == 'y' ? &c.selceny : &c.selcenz;
  double plane;
  if (!a.empty(1) && !a.star(1)) {
    plane = a.cmdval1;
    *cen = plane;
  } else {
    selcentroid(m, s, c);
    plane = *cen;
  }
  const int k = axis == 'x' ? 0 : axis == 'y' ? 1 : 2;
  return placeselected(m, s, [&](const Place& from) {
    Place r = from;
    r[k] = 2 * plane - r[k];
    return r;
  });
}

int findnodenumber(const model::Model& m, const CommandArgs& a) {
  const int count = nodelimit(m);
  if (a.cmdval1 == 0) {
    // An empty field names no node (unnamed nodes have the empty name).
    if (a.empty(1)) return 0;
    int found = 0;
    const int names = std::min(count, static_cast<int>(m.nodename.size()) - 1);
    for (int n = 1; n <= names; ++n)
      if (m.nodename[n] == a.cmdfields[1]) found = n;
    return found;
  }
  if (!(a.cmdval1 > 0 && a.cmdval1 <= count)) return 0;
  const int n = static_cast<int>(std::nearbyint(a.cmdval1));
  return n >= 1 && n <= count ? n : 0;
}

}  // namespace editing

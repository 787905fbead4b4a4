// Section properties of the calculator's families.

#include "groups/sectioncalc.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace groups {

namespace {

// The calculator's value of a twelfth.
constexpr double kTwelfth = 1.0 / 12.0;

// An axis-parallel rectangle b (along B) x h (along H) with its centre at x
// across B and y across H from the reference faces.
struct Rect {
  double b, h, x, y;
};

// The rectangle rule over an outline `width` x `height`.
SectionShape rectrule(const std::vector<Rect>& rects, double width, double height) {
  SectionShape s;
  double ay = 0, ax = 0, own_y = 0, own_z = 0, ayy = 0, axx = 0;
  for (const Rect& r : rects) {
    const double a = r.b * r.h;
    s.A += a;
    ay += a * r.y;
    ax += a * r.x;
    own_y += r.b * r.h * r.h * r.h / 12;
    own_z += r.h * r.b * r.b * r.b / 12;
    ayy += a * r.y * r.y;
    axx += a * r.x * r.x;
  }
  if (s.A == 0) return s;
  s.yc = ay / s.A;
  s.xc = ax / s.A;
  s.Iyy = own_y + ayy - s.yc * s.yc * s.A;
  s.Izz = own_z + axx - s.xc * s.xc * s.A;
  s.ey = std::max(s.yc, height - s.yc);
  s.ez = std::max(s.xc, width - s.xc);
  return s;
}

// The plates of a family's section: the webs between the flanges, the
// vertical legs of the angles above the horizontal ones.
std::vector<Rect> plates(int family, const Dimensions& d) {
  const double B = d.B, H = d.H, tw = d.tw, tf = d.tf;
  switch (family) {
    case kHBeamMetric:
    case kHBeamUS:
      return {{B, tf, B / 2, tf / 2}, {tw, H - 2 * tf, B / 2, H / 2}, {B, tf, B / 2, H - tf / 2}};
    case kTProfile:
      return {{B, tf, B / 2, tf / 2}, {tw, H - tf, B / 2, tf + (H - tf) / 2}};
    case kLProfile:
      return {{tw, H - tf, tw / 2, tf + (H - tf) / 2}, {B, tf, B / 2, tf / 2}};
    case kDLProfile:
      // Two angles, the legs H back to back in the middle of a width 2 B.
      return {{B, tf, B / 2, tf / 2},
              {tw, H - tf, B - tw / 2, tf + (H - tf) / 2},
              {tw, H - tf, B + tw / 2, tf + (H - tf) / 2},
              {B, tf, 1.5 * B, tf / 2}};
    case kCProfile:
      return {{tw, H - 2 * tf, tw / 2, H / 2}, {B, tf, B / 2, tf / 2}, {B, tf, B / 2, H - tf / 2}};
    case kBoxSection:
      return {{tw, H - 2 * tf, tw / 2, H / 2},
              {tw, H - 2 * tf, B - tw / 2, H / 2},
              {B, tf, B / 2, tf / 2},
              {B, tf, B / 2, H - tf / 2}};
    case kPrismaticBar:
      return {{B, H, B / 2, H / 2}};
    default:
      return {};
  }
}

double outlinewidth(int family, const Dimensions& d) { return family == kDLProfile ? 2 * d.B : d.B; }

std::string text(double v) { return pio::fieldDouble(v); }

// A value as its field shows it.
double shown(double v) { return fieldvalue(text(v)); }

bool finite(std::initializer_list<double> values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

double fieldvalue(const std::string& s) {
  double v = 0;
  return pio::parseNumber(s, v) ? v : 0.0;
}

SectionShape familyshape(int family, const Dimensions& d) {
  if (family == kTubular) {
    const double od = d.B, id = d.B - 2 * d.H;
    SectionShape s;
    s.A = std::numbers::pi / 4 * (od * od - id * id);
    s.Iyy = s.Izz = std::numbers::pi / 64 * (od * od * od * od - id * id * id * id);
    s.ey = s.ez = od / 2;
    s.yc = s.xc = od / 2;
    return s;
  }
  if (family == kHBeamMetric || family == kHBeamUS) {
    const double B = d.B, H = d.H, tw = d.tw, tf = d.tf;
    SectionShape s;
    s.A = (H - 2 * tf) * tw + 2 * B * tf;
    s.Iyy = kTwelfth * std::pow(H - 2 * tf, 3) * tw + 2 * B * tf * std::pow((H - tf) / 2, 2);
    s.Izz = kTwelfth * (H - 2 * tf) * tw * tw * tw + 2 * B * B * B * tf / 12;
    s.yc = s.ey = H / 2;
    s.xc = s.ez = B / 2;
    return s;
  }
  if (family < 0 || family >= kFamilyCount) return {};
  return rectrule(plates(family, d), outlinewidth(family, d), d.H);
}

std::string checkdimensions(int family, const Dimensions& d) {
  if (!finite({d.B, d.H, d.tw, d.tf})) return "Dimensions must be numbers";
  if (family == kTubular) {
    if (!(d.B > 0)) return "OD must be greater than 0";
    if (!(d.H > 0)) return "WT must be greater than 0";
    if (!(2 * d.H < d.B)) return "WT must be less than OD / 2";
    return {};
  }
  if (!(d.B > 0)) return "B must be greater than 0";
  if (!(d.H > 0)) return "H must be greater than 0";
  if (family == kPrismaticBar) return {};
  if (!(d.tw > 0)) return "tw must be greater than 0";
  if (!(d.tf > 0)) return "tf must be greater than 0";
  const bool twoflanges =
      family == kHBeamMetric || family == kHBeamUS || family == kCProfile || family == kBoxSection;
  if (twoflanges && !(2 * d.tf < d.H)) return "2 tf must be less than H";
  if (!twoflanges && !(d.tf < d.H)) return "tf must be less than H";
  if (family == kBoxSection && !(2 * d.tw < d.B)) return "2 tw must be less than B";
  if (family != kBoxSection && !(d.tw <= d.B)) return "tw must not exceed B";
  return {};
}

double rectangletorsion(double a, double b) {
  if (a < b) std::swap(a, b);
  if (!(b > 0)) return 0;
  // J = a b^3 (1/3 - 64/pi^5 b/a sum over odd n of tanh(n pi a / 2 b) / n^5)
  const double pi = std::numbers::pi;
  double sum = 0;
  for (int n = 1; n < 200; n += 2) sum += std::tanh(n * pi * a / (2 * b)) / std::pow(n, 5);
  return a * b * b * b * (1.0 / 3 - 64 / std::pow(pi, 5) * (b / a) * sum);
}

TableProperties tableproperties(int family, const Dimensions& d) {
  TableProperties p;
  const double B = d.B, H = d.H, tw = d.tw, tf = d.tf;
  if (family == kTubular) {
    const double pi = std::numbers::pi, od = B, id = B - 2 * H;
    const double d4 = od * od * od * od - id * id * id * id;
    p.A = pi / 4 * (od * od - id * id);
    p.Iyy = p.Izz = pi / 64 * d4;
    p.J = pi / 32 * d4;
    return p;
  }
  const SectionShape s = rectrule(plates(family, d), outlinewidth(family, d), H);
  p.A = s.A;
  p.Iyy = s.Iyy;
  p.Izz = s.Izz;
  switch (family) {
    case kPrismaticBar:
      p.J = rectangletorsion(B, H);
      break;
    case kBoxSection: {
      // Closed thin-walled section: 4 Am^2 / (integral of ds / t) along the
      // mid-line of the walls.
      const double bm = B - tw, hm = H - tf;
      p.J = 4 * bm * bm * hm * hm / (2 * hm / tw + 2 * bm / tf);
      break;
    }
    default:
      for (const Rect& r : plates(family, d)) {
        const double t = std::min(r.b, r.h), l = std::max(r.b, r.h);
        p.J += l * t * t * t / 3;
      }
  }
  return p;
}

namespace {

// Values to write, by field index; -1 is the first spring cell (a tube's
// outer diameter).
using Values = std::vector<std::pair<int, double>>;
constexpr int kArea = propertyfield(model::kArea);
constexpr int kIxx = propertyfield(model::kIxx), kWxx = propertyfield(model::kWxx);
constexpr int kIyy = propertyfield(model::kIyy), kWyy = propertyfield(model::kWyy);
constexpr int kIzz = propertyfield(model::kIzz), kWzz = propertyfield(model::kWzz);
constexpr int kSpringCell = -1;

// Writes the values as field texts, or refuses them all when one is not a
// finite number.
CalcOutput emit(const Values& values) {
  CalcOutput out;
  for (const auto& [field, v] : values)
    if (!std::isfinite(v)) {
      out.refusal = "The section properties are out of range";
      return out;
    }
  for (const auto& [field, v] : values) (field < 0 ? out.cell0 : out.fields[field]) = text(v);
  return out;
}

CalcOutput refuse(std::string why) {
  CalcOutput out;
  out.refusal = std::move(why);
  return out;
}

CalcOutput tablecalc(const CalcInput& in) {
  const SectionTable* t = in.table;
  if (!t || in.secrow < 1 || in.secrow > t->rows()) return refuse("Choose a section from the list");
  const int r = in.secrow;
  const auto col = [&](int c) { return static_cast<double>(t->secvalues(r, c)); };
  const double s = in.secscale, s2 = s * s, s3 = s2 * s, s4 = s2 * s2;
  if (!(std::isfinite(s) && s > 0)) return refuse("Choose a unit");
  const Dimensions d{col(5), col(6), col(7), col(8)};
  const std::string why = checkdimensions(in.family, d);
  if (!why.empty()) return refuse("The table row gives no section of this type: " + why);
  CalcOutput out;
  if (in.family == kTubular) {
    // Each quotient in single precision before the unit factor.
    const auto modulus = [&](int c) { return static_cast<double>(static_cast<float>(2 * col(c) / col(5))); };
    out = emit({{kArea, col(1) * s2},
                {kIxx, col(2) * s4},
                {kWxx, modulus(2) * s3},
                {kIyy, col(3) * s4},
                {kWyy, modulus(3) * s3},
                {kIzz, col(4) * s4},
                {kWzz, modulus(4) * s3},
                {kSpringCell, col(5) * s}});
  } else {
    const SectionShape sh = familyshape(in.family, d);
    if (!(sh.A > 0 && sh.ey > 0 && sh.ez > 0 && finite({sh.A, sh.ey, sh.ez})))
      return refuse("The table row gives no section of this type");
    out = emit({{kArea, col(1) * s2},
                {kIxx, col(2) * s4},
                {kWxx, col(2) / std::sqrt(sh.ey * sh.ey + sh.ez * sh.ez) * s3},
                {kIyy, col(3) * s4},
                {kWyy, col(3) / sh.ey * s3},
                {kIzz, col(4) * s4},
                {kWzz, col(4) / sh.ez * s3}});
  }
  if (out.refusal.empty() && in.rename && in.curgroup != 0) out.groupname = in.rowtext;
  return out;
}

CalcOutput manualcalc(const CalcInput& in) {
  const int family = in.family;
  const Dimensions d{fieldvalue(in.dimtexts[0]), fieldvalue(in.dimtexts[1]), fieldvalue(in.dimtexts[2]),
                     fieldvalue(in.dimtexts[3])};
  std::string why = checkdimensions(family, d);
  if (!why.empty()) return refuse(std::move(why));

  if (family == kTubular) {
    const double od = d.B, wt = d.H, id = od - 2 * wt;
    const double d4 = od * od * od * od - id * id * id * id;
    const double A = std::numbers::pi / 4 * (od * od - id * id);
    const double I = std::numbers::pi / 64 * d4, J = std::numbers::pi / 32 * d4;
    CalcOutput out =
        emit({{kArea, A},
              {kIxx, J},
              {kWxx, 2 * J / od},
              {kIyy, I},
              {kWyy, 2 * I / od},
              {kIzz, I},
              {kWzz, 2 * I / od},
              {kSpringCell, od}});
    // "T" OD "X" WT, each cut to two decimals, whatever the rename switch.
    if (out.refusal.empty() && in.curgroup != 0)
      out.groupname =
          "T" + pio::strNumber(std::floor(od * 100) / 100) + "X" + pio::strNumber(std::floor(wt * 100) / 100);
    return out;
  }

  const SectionShape sh = familyshape(family, d);
  // The H-beams divide the computed inertias, the others the inertias as
  // their fields show them; J follows the area as its field shows it, and
  // the torsion modulus J as its field shows it.
  const bool hbeam = family == kHBeamMetric || family == kHBeamUS;
  const double Iyy = hbeam ? sh.Iyy : shown(sh.Iyy), Izz = hbeam ? sh.Izz : shown(sh.Izz);
  const double J = 0.01 * shown(sh.A) * shown(sh.A);
  CalcOutput out = emit({{kArea, sh.A},
                         {kIyy, sh.Iyy},
                         {kWyy, Iyy / sh.ey},
                         {kIzz, sh.Izz},
                         {kWzz, Izz / sh.ez},
                         {kIxx, J},
                         {kWxx, shown(J) / std::sqrt(sh.ey * sh.ey + sh.ez * sh.ez)}});
  if (out.refusal.empty() && in.rename && in.curgroup != 0) out.groupname = in.sectionname;
  return out;
}

}  // namespace

CalcOutput sectioncalc(const CalcInput& in) {
  if (in.family < 0 || in.family >= kFamilyCount) return {};
  if (in.tablemode) return tablecalc(in);
  if (in.family == kDLProfile) return refuse("Double angles come from the section table only");
  return manualcalc(in);
}

}  // namespace groups

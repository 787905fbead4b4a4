// Material groups (".mlt"), load cases (".lcd") and load combinations
// (".lco").

#include <algorithm>

#include "model/fileio_internal.h"
#include "model/modelfiles.h"

namespace model {

using namespace detail;

namespace {

constexpr int kLoadCaseKinds = 9;  // 0 applied loads ... 9 buoyancy

// A group name must be a text; a number in its place means the layout is
// not the one being read.
std::string readname(pio::FieldReader& in) {
  const std::size_t line = in.line(), column = in.column();
  pio::Field f = in.next();
  if (f.kind != pio::Field::Kind::Text)
    throw pio::FieldError("a name was expected (" + in.name() + ", line " + std::to_string(line) +
                              ", column " + std::to_string(column) + ")",
                          line, column);
  return f.text;
}

// Reads `count` groups into groups first+1 .. first+count: the current
// layout (12 properties and the spring matrices) or, when that fails while
// reading the properties, the older one (10 properties, no matrices).
FileStatus readgroups(Model& m, const Path& base, bool append) {
  const int first = append ? m.groupcount() : 0;
  int count = 0;
  bool properties = false;  // the current layout's properties were all read
  FileStatus status = readfile(base, ".mlt", [&](pio::FieldReader& in) {
    try {
      count = readcount(in, "group count");
    } catch (const pio::FieldError&) {
      count = -1;  // a file without a count leaves the groups as they are
      return;
    }
    m.groupprop(0, 0) = first + count;
    checkmodelsize(m);
    if (first + count > m.groupprop.ubound0())
      capacity("group count", first + count, m.groupprop.ubound0());
    try {
      for (int g = first + 1; g <= first + count; ++g) {
        m.groupname[g] = in.readString();
        for (int p = 1; p <= 12; ++p) m.groupprop(g, p) = in.readDouble();
      }
      properties = true;
    } catch (const pio::FieldError&) {
      return;  // the older layout is read below
    }
    try {
      for (int g = first + 1; g <= first + count; ++g)
        for (int i = 1; i <= 6; ++i)
          for (int j = 1; j <= 6; ++j) m.groupmatrix(g, i, j) = in.readSingle();
    } catch (const pio::FieldError&) {
      // A file without spring matrices: what was read stays.
    }
  });
  if (status.code == FileStatus::Code::Capacity) status.reported = true;
  if (!status.ok() || count < 0 || properties) return status;

  // Older layout: name and 10 properties per group, no spring matrices.
  return readfile(base, ".mlt", [&](pio::FieldReader& in) {
    const int again = readcount(in, "group count");
    if (again != count) in.fail("group count changed while reading");
    for (int g = first + 1; g <= first + count; ++g) {
      m.groupname[g] = readname(in);
      for (int p = 1; p <= 10; ++p) m.groupprop(g, p) = in.readDouble();
      m.groupprop(g, 11) = 0;
      m.groupprop(g, 12) = 0;
      for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) m.groupmatrix(g, i, j) = 0;
    }
  });
}

}  // namespace

FileStatus writemlt(const Model& m, const Path& base) {
  const int g = std::clamp(m.groupcount(), 0, m.groupprop.ubound0());
  pio::FieldWriter out;
  out.integer(g).endl();
  for (int k = 1; k <= g; ++k) {
    out.text(m.groupname[k]).endl();
    for (int p = 1; p <= 12; ++p) out.num(m.groupprop(k, p)).endl();
  }
  for (int k = 1; k <= g; ++k)
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 6; ++j) out.single(m.groupmatrix(k, i, j));
      out.endl();
    }
  FileStatus s = writefile(base, ".mlt", out.str());
  if (!s) {
    m.say("Error occurred while trying to write groups. Please retry.", MessageIcon::Exclamation);
    s.reported = true;
  }
  return s;
}

FileStatus readmlt(Model& m, const Path& base) { return readgroups(m, base, false); }

FileStatus readmlttmp(Model& m, const Path& base) { return readgroups(m, base, true); }

FileStatus writelcd(Model& m, const Path& base) {
  const int n = std::clamp(m.loadcasecount(), 0, m.lcparam.ubound0());
  pio::FieldWriter out;
  out.integer(n).endl();
  for (int lc = 1; lc <= n; ++lc) {
    out.text(m.lcname[lc]).endl();
    out.integer(m.lctype[lc]).endl();
    for (int p = 0; p <= 4; ++p) out.num(m.lcparam(lc, p)).endl();
    // Acceleration loads with element masses need the element mass matrix.
    if (m.lctype[lc] >= 1 && m.lctype[lc] <= 6 && m.lcparam(lc, 4) == 1) m.aoptmass = 1;
  }
  return writefile(base, ".lcd", out.str());
}

FileStatus readlcd(Model& m, const Path& base) {
  int count = -1;
  FileStatus status = readfile(base, ".lcd", [&](pio::FieldReader& in) {
    count = readcount(in, "load case count");
    if (count > m.lcparam.ubound0()) capacity("load case count", count, m.lcparam.ubound0());
    for (int lc = 1; lc <= count; ++lc) {
      m.lcname[lc] = in.readString();
      m.lctype[lc] = readindex(in, 0, kLoadCaseKinds, "load case type");
      for (int p = 0; p <= 4; ++p) m.lcparam(lc, p) = in.readDouble();
    }
    m.loadnode(0, 0) = count;
  });
  if (status.code != FileStatus::Code::Malformed) return status;

  // Older layout: four parameters per load case; the fifth becomes 1.
  return readfile(base, ".lcd", [&](pio::FieldReader& in) {
    count = readcount(in, "load case count");
    if (count > m.lcparam.ubound0()) capacity("load case count", count, m.lcparam.ubound0());
    for (int lc = 1; lc <= count; ++lc) {
      m.lcname[lc] = readname(in);
      m.lctype[lc] = readindex(in, 0, kLoadCaseKinds, "load case type");
      for (int p = 0; p <= 3; ++p) m.lcparam(lc, p) = in.readDouble();
      m.lcparam(lc, 4) = 1;
    }
    m.loadnode(0, 0) = count;
  });
}

FileStatus writelco(const Model& m, const Path& base) {
  const int c = std::clamp(m.combcount(), 0, m.combfactor.ubound0());
  const int l = std::clamp(m.loadcasecount(), 0, m.combfactor.ubound1());
  pio::FieldWriter out;
  out.integer(c).endl();
  out.integer(l).endl();
  for (int k = 1; k <= c; ++k) {
    out.text(m.combname[k]).endl();
    for (int lc = 1; lc <= l; ++lc) out.single(m.combfactor(k, lc)).endl();
  }
  return writefile(base, ".lco", out.str());
}

FileStatus readlco(Model& m, const Path& base) {
  return readfile(base, ".lco", [&](pio::FieldReader& in) {
    const int c = readcount(in, "combination count");
    const int l = readcount(in, "load case count");
    if (c > m.combfactor.ubound0()) capacity("combination count", c, m.combfactor.ubound0());
    if (l > m.combfactor.ubound1()) capacity("load case count", l, m.combfactor.ubound1());
    for (int k = 1; k <= c; ++k) {
      m.combname[k] = in.readString();
      for (int lc = 1; lc <= l; ++lc) m.combfactor(k, lc) = in.readSingle();
    }
    m.combfactor(0, 0) = static_cast<float>(c);
  });
}

}  // namespace model

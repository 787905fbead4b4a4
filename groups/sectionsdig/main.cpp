// sectionsdig: maintenance of the standard-section table.
//
//   sectionsdig SECTIONS.DAT SECTIONS.DIG
//       rebuilds the binary cache from the text table (the build runs this
//       for the program folder);
//   sectionsdig --author DIMENSIONS > SECTIONS.DAT
//       writes the text table from a list of nominal dimensions, one row
//       per line: name, type code, unit, B, H, tw, tf (OD and WT for
//       tubes), with area, torsion constant and inertias by the program's
//       own section calculation.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "groups/sectioncalc.h"
#include "groups/sections.h"
#include "platform/io/fieldio.h"

namespace {

int familyofcode(const std::string& code) {
  for (int f = 0; f < groups::kFamilyCount; ++f)
    for (const char* c : groups::families()[f].codes)
      if (code == c) return f;
  return -1;
}

int author(const char* list) {
  struct Row {
    std::string name, code, unit;
    groups::Dimensions d;
  };
  std::vector<Row> rows;
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(list);
    const std::string source = in.readString();
    while (!in.atEnd()) {
      Row r;
      r.name = in.readString();
      r.code = in.readString();
      r.unit = in.readString();
      r.d = {in.readDouble(), in.readDouble(), in.readDouble(), in.readDouble()};
      const int f = familyofcode(r.code);
      if (f < 0) in.fail("unknown type code " + r.code);
      const std::string why = groups::checkdimensions(f, r.d);
      if (!why.empty()) in.fail(r.name + ": " + why);
      rows.push_back(r);
    }
    pio::FieldWriter out;
    out.integer(static_cast<long long>(rows.size())).endl();
    out.text(source).text("Properties of the plate idealisation, no root radii").text("sectionsdig").endl();
    out.text("Area").text("J").text("Iyy").text("Izz").text("B").text("H").text("tw").text("tf").endl();
    for (const Row& r : rows) {
      const groups::TableProperties p = groups::tableproperties(familyofcode(r.code), r.d);
      out.text(r.name).text(r.code).text(r.unit);
      out.single(static_cast<float>(p.A)).single(static_cast<float>(p.J));
      out.single(static_cast<float>(p.Iyy)).single(static_cast<float>(p.Izz));
      out.num(r.d.B).num(r.d.H).num(r.d.tw).num(r.d.tf).endl();
    }
    std::cout << out.str();
    return 0;
  } catch (const pio::FieldError& e) {
    std::cerr << "sectionsdig: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--author") return author(argv[2]);
  if (argc != 3) {
    std::cerr << "usage: sectionsdig SECTIONS.DAT SECTIONS.DIG\n"
                 "       sectionsdig --author DIMENSIONS > SECTIONS.DAT\n";
    return 2;
  }
  std::string error;
  if (!groups::rebuildsections(argv[1], argv[2], &error)) {
    std::cerr << "sectionsdig: " << error << "\n";
    return 1;
  }
  return 0;
}

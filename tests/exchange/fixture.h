#pragma once
// What the tests of the foreign-model readers and writers start from.
#include <string>

#include "model/startup.h"
#include "support/scene.h"

namespace exchangetest {

// A cleared model as File > Open leaves it: sized tables, the element
// types of the catalogue, group 1 "GR 1" and load case 1.
inline void newmodel(model::Document& d, const testscene::Sizes& z) {
  testscene::sizetables(d, z);
  testscene::settypes(d.model);
  model::newmodeldefaults(d, {});
}

// A file's text written on one line: "|" stands for a line end.
inline std::string text(std::string s) {
  for (char& c : s)
    if (c == '|') c = '\n';
  return s;
}

}  // namespace exchangetest

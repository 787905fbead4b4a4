#pragma once
// The messages a model says through its message hook, kept in order.
#include <string>
#include <vector>

#include "model/model.h"

namespace testmessages {

struct Captured {
  std::vector<std::string> texts;
  void attach(model::Model& m) {
    m.hooks.message = [this](const std::string& t, model::MessageIcon) { texts.push_back(t); };
  }
};

}  // namespace testmessages

#pragma once
// What an export leaves out, said in one notice: each exporter lists what its
// format does not carry, the parts every exporter passes over are counted here.
#include <string>
#include <vector>

#include "model/model.h"

namespace exchange {

// "N constraints" and "the loads: N nodal loads and M element loads in K load
// cases" of the model, where it holds any, added to `leftout`.
void constraintsandloads(const model::Model& m, std::vector<std::string>& leftout);

// The notice "<head>" with one line per entry of `leftout`; empty when there
// is nothing to say.
std::string leftoutnotice(const std::string& head, const std::vector<std::string>& leftout);

}  // namespace exchange

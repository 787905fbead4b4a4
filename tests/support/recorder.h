#pragma once
// A stage reporter that keeps everything the stages were asked to show.
#include <string>
#include <utility>
#include <vector>

#include "solver/core/stage.h"

namespace testreport {

struct Recorder : solver::StageReporter {
  std::vector<std::string> banners, steps, percents, messages, details;
  std::vector<std::pair<int, int>> errors;  // error number, line label
  std::vector<std::pair<int, int>> groupnodes;  // group, node of the averaging stage
  void banner(solver::Window, const std::string& t) override { banners.push_back(t); }
  void step(solver::Window, const std::string& t) override { steps.push_back(t); }
  void progress(solver::Window, const std::string& t) override { percents.push_back(t); }
  void sizes(long long, long long, double) override {}
  void message(const std::string& t) override { messages.push_back(t); }
  void errorDisplay(solver::Window, int n, int l) override { errors.emplace_back(n, l); }
  void detail(solver::Window, const std::string& t) override { details.push_back(t); }
  void groupnode(solver::Window, int g, int n) override { groupnodes.emplace_back(g, n); }
};

}  // namespace testreport

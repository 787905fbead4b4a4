#include <QApplication>
#include <QGroupBox>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "apps/calvorn/assembly.h"
#include "apps/calvorn/commandline.h"
#include "model/startup.h"
#include "shell/filemenu.h"
#include "shell/main.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--analysis-type") == 0)
    return calvorn::printanalysistype(argv[2], std::cout, std::cerr);
  // Qt takes its own options out of what it is given: a model whose name
  // looks like one ("-style=fusion.tek") is kept from it.
  const calvorn::Arguments split =
      calvorn::splitarguments(std::vector<std::string>(argv, argv + argc), calvorn::ondisk);
  std::vector<char*> qtargv;
  for (const int i : split.qt) qtargv.push_back(argv[i]);
  int qtargc = static_cast<int>(qtargv.size());
  qtargv.push_back(nullptr);
  QApplication app(qtargc, qtargv.data());
  // The load step makes the program folder the current folder: a model
  // named relative to where the program was started is taken from there.
  const char* named = split.model >= 0 ? argv[split.model] : qtargc > 1 ? qtargv[1] : nullptr;
  std::string argument;
  if (named) argument = std::filesystem::absolute(named).lexically_normal().string();
  auto program = std::make_unique<model::Document>();
  std::unique_ptr<shell::Main> window = calvorn::mainwindow(*program);
  shell::Main& w = *window;
  w.quitOnEnd = true;
  if (!w.start()) return 1;
  program->model.hooks.showdescription = [&w] { w.showmodelinfo(); };
  w.show();
  if (!argument.empty()) w.files->openargument(argument);
  return app.exec();
}

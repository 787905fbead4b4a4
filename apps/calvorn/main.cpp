#include <QApplication>
#include <QGroupBox>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/calvorn/assembly.h"
#include "apps/calvorn/commandline.h"
#include "model/startup.h"
#include "shell/filemenu.h"
#include "shell/main.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--analysis-type") == 0)
    return calvorn::printanalysistype(argv[2], std::cout, std::cerr);
  QApplication app(argc, argv);
  // The load step makes the program folder the current folder: a model
  // named relative to where the program was started is taken from there.
  std::string argument;
  if (argc > 1) argument = std::filesystem::absolute(argv[1]).lexically_normal().string();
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

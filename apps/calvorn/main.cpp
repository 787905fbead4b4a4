#include <QApplication>
#include <memory>

#include "model/startup.h"
#include "shell/main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  auto program = std::make_unique<model::Program>();
  shell::Main w(*program);
  w.quitOnEnd = true;
  if (!w.Form_Load()) return 1;
  w.show();
  return app.exec();
}

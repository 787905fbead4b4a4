#include <QApplication>
#include <QTextEdit>
#include <QGroupBox>
#include <filesystem>
#include <memory>

#include "model/modelfiles.h"
#include "model/startup.h"
#include "platform/ui/questions.h"
#include "shell/main.h"

namespace {

// Opens the model named on the command line (path and base name, with or
// without ".tek"): the model is cleared, then its files are read in order.
// A missing file leaves its part empty; other failures are reported.
void openargument(model::Program& p, shell::Main& w, std::string base) {
  if (base.size() > 4) {
    std::string ext = base.substr(base.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".tek") base.resize(base.size() - 4);
  }
  model::Model& m = p.model;
  m.modelbase = base;
  p.modelname = std::filesystem::path(base).filename().string();
  w.setcaption();
  if (!model::redimmodel(m)) return;
  model::setdefaultcolors(p);
  m.ncons = m.nloads = 0;
  m.modelchanged = 0;
  model::newmodeldefaults(p, {});
  using Reader = model::FileStatus (*)(model::Model&, const model::Path&);
  auto read = [&](Reader r) {
    const model::FileStatus s = r(m, base);
    if (!s.ok() && s.code != model::FileStatus::Code::Missing && !s.reported)
      pui::msgbox(QString::fromStdString(s.message));
  };
  for (Reader r : {model::readtek, model::readgra, model::readvpl, model::readknk, model::readmlt,
                   model::readlcd, model::readlco, model::readell})
    read(r);
  m.nelements = m.slotcount();
  for (int e = 1; e <= m.nelements && e < static_cast<int>(m.elemrot.size()); ++e) m.elemrot[e] = 0;
  for (Reader r : {model::readrot, model::readpat, model::readtxt}) read(r);
  w.Text6->setPlainText(QString::fromStdString(m.description));
  w.redrawall();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The load step makes the program folder the current folder: a model
  // named relative to where the program was started is taken from there.
  std::string argument;
  if (argc > 1) argument = std::filesystem::absolute(argv[1]).lexically_normal().string();
  auto program = std::make_unique<model::Program>();
  shell::Main w(*program);
  w.quitOnEnd = true;
  if (!w.Form_Load()) return 1;
  program->model.hooks.showdescription = [&w] { w.Frame2->show(); };
  w.show();
  if (!argument.empty()) openargument(*program, w, argument);
  return app.exec();
}

#pragma once
// The real main window in a program folder of its own, with the real
// solver, an example copied into a models folder, and the questions and
// file dialogs scripted.
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>

#include <memory>

#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "platform/ui/viewbox.h"
#include "post/postprocess.h"
#include "post/postwindow.h"
#include "shell/aoptions.h"
#include "shell/filemenu.h"
#include "shell/fixture.h"
#include "shell/main.h"
#include "shell/menucommands.h"

namespace qaui {

class Walk : public ProgramFolder {
 protected:
  void SetUp() override {
    ProgramFolder::SetUp();
    for (const char* f : {"derbin", "PLAT.ELM"}) fs::copy_file(fs::path(FEA_BIN_DIR) / f, app / f);
    models = root / "models";
    fs::create_directories(models);
    w = std::make_unique<shell::Main>(*p);
    ASSERT_TRUE(w->Form_Load());
    w->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    w.reset();
    ProgramFolder::TearDown();
  }
  // The example copied into the models folder and opened.
  void openexample(const char* name) {
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == name) fs::copy_file(f.path(), models / f.path().filename());
    ASSERT_TRUE(w->files->openmodel((models / name).string()));
  }
  void analyse() { w->menus->menuanalyseitem.click(2); }
  void frequencies(bool on) {
    shell::AnalysisOptions o = shell::analysisoptions(*p);
    o.eigen = on ? 1 : 0;
    shell::storeanalysisoptions(*p, o);
  }
  void post(int item) { w->menus->menupostItem.click(item); }
  bool checked(int item) { return w->menus->menupostItem.checked(item); }
  QImage view1() { return w->view1()->surface().image(); }
  std::string asked() const {
    std::string s;
    for (const auto& a : q.asked) s += a.text.toStdString() + " | ";
    return s;
  }

  std::unique_ptr<model::Program> p = std::make_unique<model::Program>();
  std::unique_ptr<shell::Main> w;
  fs::path models;
  pui::ScriptedQuestions q;
  pui::ScopedQuestions qscope{q};
  pui::ScriptedDialogs d;
  pui::ScopedDialogs dscope{d};
};

}  // namespace qaui

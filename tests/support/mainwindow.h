#pragma once
// The real main window after its load step, on a program of its own in a
// program folder of its own, with the questions and file dialogs scripted.
#include <QImage>
#include <filesystem>
#include <memory>

#include "apps/calvorn/assembly.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/questions.h"
#include "platform/ui/viewbox.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "support/controls.h"
#include "support/programfolder.h"

template <class Folder>
class MainWindowOn : public Folder {
 public:
  void TearDown() override {
    w.reset();
    Folder::TearDown();
  }
  // Makes the main window and runs its load step; whether that succeeded.
  bool startwindow() {
    w = calvorn::mainwindow(*p, &parts);
    return w->start();
  }
  QImage view1() { return controls(*w).view1()->surface().image(); }
  // The example's file set copied into the models folder and opened (for a
  // folder with a models folder).
  void openexample(const char* name) {
    for (const auto& f : std::filesystem::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == name) std::filesystem::copy_file(f.path(), this->models / f.path().filename());
    ASSERT_TRUE(w->files->openmodel((this->models / name).string()));
  }

  std::unique_ptr<model::Document> p = std::make_unique<model::Document>();
  std::unique_ptr<shell::Main> w;
  calvorn::Parts parts;  // the post-processing and toolbars attached to `w`
  pui::ScriptedQuestions q;
  pui::ScopedQuestions qscope{q};
  pui::ScriptedDialogs d;
  pui::ScopedDialogs dscope{d};
};

using MainWindowTest = MainWindowOn<ProgramFolder>;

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
#include "shell/main.h"
#include "shell/menucommands.h"
#include "support/folders.h"
#include "support/mainwindow.h"

namespace qaui {

class Walk : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn::SetUp();
    testfolders::installDerbin(app, {"PLAT.ELM"});
    ASSERT_TRUE(startwindow());
    w->show();
    QCoreApplication::processEvents();
  }
  void analyse() { w->menus->commands->invoke("analyse.run"); }
  void frequencies(bool on) {
    p->model.analysis.eigen = on ? 1 : 0;
  }
  void post(const char* item) { w->menus->commands->invoke(item); }
  bool checked(const char* item) { return w->menus->commands->checked(item); }
  std::string asked() const {
    std::string s;
    for (const auto& a : q.asked) s += a.text.toStdString() + " | ";
    return s;
  }
};

}  // namespace qaui

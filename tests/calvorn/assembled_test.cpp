// The main window as the program assembles it, every command run once.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "editing/selection.h"
#include "model/document.h"
#include "platform/ui/questions.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/main.h"
#include "shell/smalldialogs.h"
#include "shell/viewinput.h"
#include "support/mainwindow.h"

namespace {

// Answers every question with No (a message with OK) and keeps what was
// said.
class AnswerNo : public pui::QuestionService {
 public:
  pui::Answer ask(const pui::Message& m) override {
    said.push_back(m.text);
    return m.buttons == pui::Buttons::Ok ? pui::Answer::Ok : pui::Answer::No;
  }
  QStringList said;
};

// Closes every modal window and pop-up menu as it opens, and names it. The
// mesh-type chooser goes on to the 2-D mesh generator (its other buttons
// close it or have no action).
class Closer {
 public:
  Closer() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        opened << popup->metaObject()->className();
        popup->close();
      }
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened << modal->metaObject()->className();
        if (auto* chooser = dynamic_cast<shell::MeshSelect*>(modal))
          chooser->mesh2dButton->click();
        else if (auto* d = qobject_cast<QDialog*>(modal))
          d->reject();
        else
          modal->close();
      }
    });
    timer.start();
  }
  QTimer timer;
  QStringList opened;
};

class AssembledWindow : public MainWindowOn<ModelsFolder> {
 protected:
  void SetUp() override {
    MainWindowOn<ModelsFolder>::SetUp();
    ASSERT_TRUE(startwindow());
    w->show();
  }
  AnswerNo no;
  pui::ScopedQuestions noscope{no};
};

// What of an input mode is still on.
QStringList modeson(const shell::Main& w) {
  const model::InputState& s = w.doc.input;
  QStringList on;
  using model::Mode;
  const Mode mode = s.mode;
  const std::pair<const char*, bool> flags[] = {
      {"adding nodes", mode == Mode::AddNodes},
      {"adding lines", mode == Mode::AddLines},
      {"adding arcs", mode == Mode::AddArcs},
      {"adding circles", mode == Mode::AddCircles},
      {"adding elements", mode == Mode::AddElement},
      {"moving", mode == Mode::Move},
      {"meshing", mode == Mode::Mesh},
      {"view picking", mode == Mode::ViewPick},
      {"post picking", mode == Mode::PostPick},
      {"point input", s.pickpoint != 0},  {"window disabled", !w.isEnabled()},
      {"menus of a mode", !w.menus->fileMenu->menuAction()->isEnabled()},
      {"prompt of a mode", s.promptverb != "Select"}};
  for (auto [what, set] : flags)
    if (set) on << what;
  return on;
}

// Closes the windows a command left open beside the main window.
void closeothers(const shell::Main& w) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != &w && top->isVisible() && !qobject_cast<QMenu*>(top)) top->close();
  QApplication::processEvents();
}

TEST_F(AssembledWindow, EveryCommandRuns) {
  Closer closer;
  shell::Commands& c = *w->menus->commands;
  QStringList ids = c.ids();
  // The one the program keeps hidden has no action.
  ids.removeAll("graphics.connect");
  // Exit last: it ends the program.
  ids.removeAll("file.exit");
  ids << "file.exit";
  ASSERT_FALSE(ids.empty());
  for (const QString& id : ids) {
    SCOPED_TRACE(id.toStdString());
    // A fresh copy of the example each time.
    for (const auto& f : fs::directory_iterator(FEA_EXAMPLES_DIR))
      if (f.path().stem() == "plate")
        fs::copy_file(f.path(), models / f.path().filename(), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(w->files->openmodel((models / "plate").string()));
    // Something selected: the first element with its nodes.
    editing::appendelem(p->selection, 1);
    editing::selnodesofelems(p->selection, p->model);
    no.said.clear();
    closer.opened.clear();
    c.invoke(id);
    QApplication::processEvents();
    closeothers(*w);
    for (const QString& text : no.said) EXPECT_FALSE(text.contains("is not available yet")) << text.toStdString();
    // Every mode a command starts ends with Esc.
    if (!w->ended()) w->viewinput->keycontrol(27);
    EXPECT_EQ(modeson(*w), QStringList()) << closer.opened.join(", ").toStdString();
  }
  EXPECT_TRUE(w->ended());
}

}  // namespace

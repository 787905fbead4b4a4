// Redraws of the four views of the assembled main window with View > Loads
// "All Loadcases" (the loads and the nodal forces of the analysis), on a
// plate of N x N four-node shells that derbin solved (the plate of
// bench/peer_compare.py), under a model-size declaration for a plate of
// D x D. Prints the time of a redraw of the four views, and of the reads
// each redraw asks of the post-processing when nothing changed: the nodal
// forces drawn with the loads, the deformed shape and the look at the
// result files that enables the result displays.
//
//   build/bench/bench_loads_redraw [--n=100] [--declare=300] [--times=10] [--bin=build/bin] --keep=DIR
//
// DIR holds the program folder (a copy of --bin with the declaration) and
// the solved plate, made the first time and used again after.
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "apps/calvorn/assembly.h"
#include "bench/plate.h"
#include "model/document.h"
#include "model/startup.h"
#include "platform/io/files.h"
#include "platform/ui/questions.h"
#include "post/postprocess.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menus.h"

namespace fs = std::filesystem;

namespace {

class Quiet : public pui::QuestionService {
 public:
  pui::Answer ask(const pui::Message& m) override {
    std::cerr << "asked: " << m.text.toStdString() << "\n";
    return m.buttons == pui::Buttons::Ok ? pui::Answer::Ok : pui::Answer::No;
  }
};

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int n = 100, declare = 300, times = 10;
  fs::path bin = fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "bin";
  fs::path keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--n=", 0) == 0) n = std::atoi(a.c_str() + 4);
    else if (a.rfind("--declare=", 0) == 0) declare = std::atoi(a.c_str() + 10);
    else if (a.rfind("--times=", 0) == 0) times = std::atoi(a.c_str() + 8);
    else if (a.rfind("--bin=", 0) == 0) bin = fs::absolute(a.substr(6));
    else if (a.rfind("--keep=", 0) == 0) keep = fs::absolute(a.substr(7));
    else {
      std::cerr << "unknown argument " << a << "\n";
      return 2;
    }
  }
  if (keep.empty() || times < 1) {
    std::cerr << "--keep=DIR is needed (and --times of 1 or more)\n";
    return 2;
  }
  const fs::path prog = keep / "bin", models = keep / "models";
  const std::string base = (models / "plate").string();
  if (!fs::exists(prog / "decmem.DAT")) benchplate::copyprogram(bin, prog, declare);
  if (!fs::exists(base + ".KRT")) {
    fs::create_directories(models);
    benchplate::writeplate(models, n);
    benchplate::writelines(prog / "VOD.CTR", {"\"" + base + "\"", "0,0,3,0,1,1,1,1"});
    const std::string cmd = "cd '" + prog.string() + "' && QT_QPA_PLATFORM=offscreen ./derbin > /dev/null";
    if (std::system(cmd.c_str()) != 0) {
      std::cerr << "derbin failed on the plate\n";
      return 1;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_CONFIG_HOME", (keep / "config").c_str(), 1);
  QApplication app(argc, argv);
  pio::setProgramFolder(prog);

  Quiet quiet;
  pui::ScopedQuestions scope{quiet};
  model::Document doc;
  std::unique_ptr<shell::Main> w = calvorn::mainwindow(doc);
  if (!w->start()) return 1;
  w->resize(1200, 900);
  w->show();
  QCoreApplication::processEvents();
  if (!w->files->openmodel(base)) {
    std::cerr << "the plate cannot be opened\n";
    return 1;
  }
  doc.options.singleview = false;
  w->setfourview();
  w->menus->commands->invoke(shell::MainMenus::commandof(model::Mark::LoadsAll));
  QCoreApplication::processEvents();

  auto t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < times; ++k) w->redrawall();
  std::printf("redraw of the four views with the nodal forces, N = %d, declaration for %d: %.4f s\n", n, declare,
              seconds(t0) / times);
  std::printf("forces drawn: %d node records\n", doc.results.forcenodes);

  // The same reads alone, as every redraw asks them when nothing changed.
  model::PlainMarks marks;
  post::PostProcess p(doc, marks);
  p.currentforces();
  const int calls = 100 * times;
  t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < calls; ++k) p.currentforces();
  std::printf("nodal forces of the combination shown, read again: %.1f us\n", 1e6 * seconds(t0) / calls);
  if (!p.readrvp()) std::cerr << "the displacements cannot be read\n";
  t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < calls; ++k) p.readrvp();
  std::printf("deformed shape of the combination shown, read again: %.1f us\n", 1e6 * seconds(t0) / calls);
  t0 = std::chrono::steady_clock::now();
  for (int k = 0; k < calls; ++k) p.followfiles();
  std::printf("result displays the files on disk allow, looked at again: %.1f us\n", 1e6 * seconds(t0) / calls);
  return 0;
}

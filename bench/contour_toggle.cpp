// Post-Process > "Contour plot" switched on and off in the assembled main
// window, on a plate of N x N four-node shells that derbin solved (the
// plate of bench/peer_compare.py: 1000 x 1000 x 10, simply supported, two
// load cases, stresses at the element nodes). Each switch is timed from the
// command to the end of the redraw it asks for; the first switch on reads
// the stress file, every later one finds it unchanged on disk.
//
//   build/bench/bench_contour_toggle [--n=300] [--declare=N] [--times=4] [--bin=build/bin] [--keep=DIR]
//
// --bin is derbin's program folder (default: ../bin beside this program); it
// is copied, with a model-size declaration for a plate of D x D (--declare,
// default N: one that just fits), to a folder of its own. --keep=DIR
// solves and keeps the plate in DIR (a plate solved there before is used
// again).
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "apps/calvorn/assembly.h"
#include "bench/plate.h"
#include "model/document.h"
#include "platform/io/files.h"
#include "platform/ui/questions.h"
#include "post/resultreaders.h"
#include "shell/commands.h"
#include "shell/filemenu.h"
#include "shell/main.h"
#include "shell/menus.h"

namespace fs = std::filesystem;

namespace {

using benchplate::copyprogram;
using benchplate::writelines;
using benchplate::writeplate;

// Static run with stresses of the plate beside `base`; true when derbin ended well.
bool solve(const fs::path& prog, const std::string& base) {
  writelines(prog / "VOD.CTR", {"\"" + base + "\"", "0,0,3,0,1,1,1,1"});
  const std::string cmd = "cd '" + prog.string() + "' && QT_QPA_PLATFORM=offscreen ./derbin > /dev/null";
  return std::system(cmd.c_str()) == 0;
}

class Quiet : public pui::QuestionService {
 public:
  pui::Answer ask(const pui::Message& m) override {
    std::cerr << "asked: " << m.text.toStdString() << "\n";
    return m.buttons == pui::Buttons::Ok ? pui::Answer::Ok : pui::Answer::No;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int n = 300, times = 4, declare = 0;
  fs::path bin = fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "bin";
  fs::path keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--n=", 0) == 0) n = std::atoi(a.c_str() + 4);
    else if (a.rfind("--times=", 0) == 0) times = std::atoi(a.c_str() + 8);
    else if (a.rfind("--declare=", 0) == 0) declare = std::atoi(a.c_str() + 10);
    else if (a.rfind("--bin=", 0) == 0) bin = fs::absolute(a.substr(6));
    else if (a.rfind("--keep=", 0) == 0) keep = fs::absolute(a.substr(7));
    else {
      std::cerr << "unknown argument " << a << "\n";
      return 2;
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QTemporaryDir tmp;
  const fs::path root = keep.empty() ? fs::path(tmp.path().toStdString()) : keep;
  const fs::path prog = root / "bin", models = root / "models";
  fs::create_directories(models);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  if (declare < n) declare = n;
  copyprogram(bin, prog, declare);
  const std::string base = (models / "plate").string();
  if (!fs::exists(models / "plate.NSA")) {
    writeplate(models, n);
    const auto t0 = std::chrono::steady_clock::now();
    if (!solve(prog, base)) {
      std::cerr << "derbin failed on the plate\n";
      return 1;
    }
    std::printf("derbin, N = %d: %.2f s\n", n,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::error_code ec;
  for (const char* ext : {".NSA", ".NSR", ".RVP"})
    std::printf("%s %.1f MB\n", ext, static_cast<double>(fs::file_size(base + ext, ec)) / 1e6);
  pio::setProgramFolder(prog);

  Quiet quiet;
  pui::ScopedQuestions scope{quiet};
  model::Document doc;
  std::unique_ptr<shell::Main> w = calvorn::mainwindow(doc);
  if (!w->start()) return 1;
  w->resize(1200, 900);
  w->show();
  if (!w->files->openmodel(base)) {
    std::cerr << "the plate cannot be opened\n";
    return 1;
  }
  QCoreApplication::processEvents();
  {
    // The stress file the contour shows, read and parsed alone.
    const model::ShownResult& shown = doc.results.shown;
    const std::string ext = post::stressext(0, shown.averaged, shown.global);
    const auto t0 = std::chrono::steady_clock::now();
    const post::ReadStatus st = post::readstresses(doc, base, ext, post::combrow(doc.model, 1));
    std::printf("%s read alone: %.3f s%s\n", ext.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                st.ok() ? "" : (" (" + st.detail + ")").c_str());
  }
  for (int k = 0; k < 2 * times; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    w->menus->commands->invoke("post.contour");  // redraws the views before it returns
    QCoreApplication::processEvents();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool on = w->menus->commands->checked("post.contour");
    std::printf("contour %s: %.3f s\n", on ? "on " : "off", s);
  }
  return 0;
}

// derbin, the batch solver. Started (without arguments) by the main program
// after it wrote "VOD.CTR" in the program folder; runs the stages the
// control file asks for and deletes the file at the end. Without a control
// file, or when the model cannot be started, it offers the stand-alone
// window when a display is available; otherwise it ends with a non-zero
// exit status.
#include <QApplication>
#include <QFileDialog>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aoptions.h"
#include "platform/io/files.h"
#include "solver/driver/driver.h"
#include "solver/driver/standalone.h"
#include "windows.h"

namespace {

// No display: run on the offscreen platform, message boxes on stderr.
bool prepareBatch() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  if (!platform || !*platform) {
    if (!hasDisplay) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else if (!hasDisplay && std::strncmp(platform, "offscreen", 9) != 0 &&
             std::strncmp(platform, "minimal", 7) != 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  platform = std::getenv("QT_QPA_PLATFORM");
  return platform &&
         (std::strncmp(platform, "offscreen", 9) == 0 || std::strncmp(platform, "minimal", 7) == 0);
}

// In batch mode the only lines on standard error are the solver's own
// messages: the toolkit's notices are dropped.
void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "derbin: %s\n", msg.toLocal8Bit().constData());
    std::fflush(stderr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool batch = prepareBatch();
  if (batch) qInstallMessageHandler(quietHandler);
  QApplication app(argc, argv);

  const std::string folder = pio::programFolder().string();
  derbin::Messages msgs(batch);
  derbin::Form1 f1(msgs);
  derbin::form2 f2(msgs);
  derbin::NSA nsa(msgs);
  derbin::Router rep(f1, f2, nsa);
  solver::RunState rs;
  {
    // A fatal signal deletes the control file too.
    solver::RunState paths;
    paths.apppath = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    solver::installfinishhandlers(paths);
  }

  // Start window, then (when the start succeeded) the stage and stress
  // windows. Returns -1 when the run could not start.
  auto runOnce = [&]() -> int {
    f1.setStandalone(false);
    f1.show();
    bool started = false;
    try {
      started = solver::startwindow(rs, folder, rep);
    } catch (const std::exception& e) {
      rep.message(e.what());
    }
    if (!started) {
      // No run is going on: no control file may stay behind.
      solver::finish(rs);
      return -1;
    }
    return solver::runstages(rs, rep);
  };

  int rc = runOnce();
  if (rc >= 0) return rc;
  if (batch) return 1;

  // Stand-alone mode.
  int result = 1;
  f1.setStandalone(true);
  f1.onBrowse = [&] {
    QString file = QFileDialog::getOpenFileName(
        &f1, QString(), QString(), "All Files (*.*);;FE Model (*.tek);;Batch Files (*.bat)",
        nullptr);
    if (file.isEmpty()) return;
    rs.pickedmodel = solver::stripextension(file.toStdString());
    f1.setModelText(QString::fromStdString(rs.pickedmodel));
  };
  f1.onOptions = [&] {
    derbin::Aoptions dlg(&f1);
    derbin::AnalysisOptions o;
    o.eigen = rs.runfreq;
    o.mass = rs.runmass;
    o.renumber = rs.runrenumber;
    o.stiff = rs.runstiff;
    o.solve = rs.runsolve;
    o.linestress = rs.runlinestress;
    o.festress = rs.runnodalstress;
    o.clearmem = 0;
    o.analysis2d = rs.twodflag;
    dlg.load(o);
    dlg.Check4->setChecked(false);
    dlg.Check4->setEnabled(false);
    dlg.Check2[0]->hide();
    if (dlg.exec() != QDialog::Accepted) return;
    const derbin::AnalysisOptions v = dlg.values();
    rs.twodflag = v.analysis2d;
    rs.runstiff = v.stiff;
    rs.runsolve = v.solve;
    rs.runfreq = v.eigen;
    rs.runmass = v.mass;
    rs.runlinestress = v.linestress;
    rs.runnodalstress = v.festress;
    rs.runrenumber = v.renumber;
  };
  f1.onRun = [&] {
    if (rs.apppath.empty()) rs.apppath = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    const std::string why = solver::writectr(rs);
    if (!why.empty()) {
      rep.message(why);
      return;
    }
    const int r = runOnce();
    if (r >= 0) {
      result = r;
      f1.onClose = nullptr;
      QApplication::exit(r);
      return;
    }
    f1.setStandalone(true);
  };
  f1.onClose = [&] {
    solver::finish(rs);
    QApplication::exit(result);
  };
  app.setQuitOnLastWindowClosed(false);
  const int code = app.exec();
  solver::finish(rs);
  return code;
}

#include "apps/derbin/app.h"

#include <QCheckBox>
#include <exception>

#include "solver/driver/driver.h"
#include "solver/driver/standalone.h"

namespace derbin {

App::App(bool batch, const std::string& programFolder)
    : folder_(programFolder), msgs_(batch), f1_(msgs_), f2_(msgs_), nsa_(msgs_), rep_(f1_, f2_, nsa_) {
  if (folder_.empty()) folder_ = "./";
  if (folder_.back() != '/') folder_ += '/';
  rs_.apppath = folder_;
}

int App::start() {
  // One run at a time in a program folder: the control file is the other
  // run's.
  std::string busy;
  if (!lock_.take(folder_, &busy)) {
    rep_.message(busy);
    return 1;
  }
  struct Release {
    solver::RunLock& lock;
    ~Release() { lock.release(); }
  } release{lock_};
  f1_.setStandalone(false);
  f1_.show();
  bool started = false;
  try {
    started = solver::startwindow(rs_, folder_, rep_);
  } catch (const std::exception& e) {
    rep_.message(e.what());
  }
  if (!started) {
    // No run is going on: no control file may stay behind, and no work file
    // of a geometry stage that failed.
    solver::deletefailedrunfiles(rs_);
    solver::finish(rs_);
    return -1;
  }
  return solver::runstages(rs_, rep_);
}

void App::enterStandalone() {
  f1_.setStandalone(true);
  if (!rs_.pickedmodel.empty()) f1_.setModelText(QString::fromStdString(rs_.pickedmodel));
}

void App::picked(const QString& file) {
  if (file.isEmpty()) return;
  rs_.pickedmodel = solver::stripextension(file.toStdString());
  f1_.setModelText(QString::fromStdString(rs_.pickedmodel));
}

void App::prepareOptions(Aoptions& dlg) const {
  AnalysisOptions o;
  o.eigen = rs_.runfreq;
  o.mass = rs_.runmass;
  o.renumber = rs_.runrenumber;
  o.stiff = rs_.runstiff;
  o.solve = rs_.runsolve;
  o.linestress = rs_.runlinestress;
  o.festress = rs_.runnodalstress;
  o.clearmem = 0;
  o.analysis2d = rs_.twodflag;
  dlg.load(o);
  dlg.clearMemoryBox->setChecked(false);
  dlg.clearMemoryBox->setEnabled(false);
  dlg.renumberBox->hide();
}

void App::storeOptions(const Aoptions& dlg) {
  const AnalysisOptions v = dlg.values();
  rs_.twodflag = v.analysis2d;
  rs_.runstiff = v.stiff;
  rs_.runsolve = v.solve;
  rs_.runfreq = v.eigen;
  rs_.runmass = v.mass;
  rs_.runlinestress = v.linestress;
  rs_.runnodalstress = v.festress;
  rs_.runrenumber = v.renumber;
}

int App::run() {
  rs_.apppath = folder_;
  // The control file of a run going on in the folder is not written over.
  std::string busy;
  if (!lock_.take(folder_, &busy)) {
    rep_.message(busy);
    return -1;
  }
  const std::string why = solver::writectr(rs_);
  if (!why.empty()) {
    lock_.release();
    rep_.message(why);
    return -1;
  }
  const int rc = start();
  if (rc < 0) enterStandalone();
  return rc;
}

}  // namespace derbin

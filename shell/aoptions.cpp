#include "shell/aoptions.h"

#include "model/startup.h"

namespace shell {

AnalysisOptions analysisoptions(const model::Document& p) {
  AnalysisOptions o;
  o.eigen = p.shared.aopteigen;
  o.mass = p.model.aoptmass;
  o.renumber = p.model.aoptrenumber;
  o.stiff = p.shared.aoptstiff;
  o.solve = p.shared.aoptsolve;
  o.linestress = p.shared.aoptlinestress;
  o.festress = p.shared.aoptfestress;
  o.clearmem = p.options.clearmem;
  o.analysis2d = p.model.analysis2d;
  return o;
}

void storeanalysisoptions(model::Document& p, const AnalysisOptions& o) {
  p.model.analysis2d = o.analysis2d;
  p.model.aoptrenumber = o.renumber;
  p.shared.aoptstiff = o.stiff;
  p.shared.aoptsolve = o.solve;
  p.shared.aopteigen = o.eigen;
  p.shared.aoptlinestress = o.linestress;
  p.shared.aoptfestress = o.festress;
  p.options.clearmem = o.clearmem;
  p.model.aoptmass = o.mass;
}

bool editanalysisoptions(model::Document& p, QWidget* parent) {
  Aoptions dialog(parent);
  dialog.load(analysisoptions(p));
  if (dialog.exec() != QDialog::Accepted) return false;
  storeanalysisoptions(p, dialog.values());
  return true;
}

}  // namespace shell

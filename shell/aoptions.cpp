#include "shell/aoptions.h"

#include "model/document.h"

namespace shell {

bool editanalysisoptions(model::Document& p, QWidget* parent) {
  Aoptions dialog(parent);
  dialog.load(p.model.analysis);
  if (dialog.exec() != QDialog::Accepted) return false;
  p.model.analysis = dialog.values();
  return true;
}

}  // namespace shell

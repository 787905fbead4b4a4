#include "exchange/exchangemenu.h"

#include <filesystem>
#include <memory>

#include "exchange/cosmos.h"
#include "exchange/moses.h"
#include "exchange/mosessettings.h"
#include "exchange/ply.h"
#include "model/document.h"
#include "platform/io/files.h"
#include "platform/ui/questions.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"

namespace exchange {

namespace {

// Shows the outcome: the refusal with the exclamation icon, else the
// notices as one message.
bool tell(const ExchangeResult& r) {
  if (!r.ok) {
    pui::msgbox(QString::fromStdString(r.message), pui::Buttons::Ok, pui::Icon::Exclamation);
    return false;
  }
  if (const std::string said = joinnotices(r.notices); !said.empty()) pui::msgbox(QString::fromStdString(said));
  return true;
}

using Reader = ExchangeResult (*)(model::Document&, const std::filesystem::path&);
using Before = void (*)(model::Document&);

// File > Open of a foreign model: `before` (when given) first, then the
// reader on <base><ext>.
std::function<bool(const std::string&)> opener(shell::Host& w, Reader read, const char* ext,
                                               Before before = nullptr) {
  return [&w, read, ext, before](const std::string& base) {
    model::Document& d = w.doc;
    if (before) before(d);
    const bool ok = tell(read(d, pio::modelFile(base, ext)));
    if (ok) {
      d.model.modelbase = base;
      if (d.model.hooks.setscrollbars) d.model.hooks.setscrollbars();
    }
    return ok;
  };
}

// "Overwrite existing file?" for each file of the export that exists; false
// on the first No.
bool mayoverwrite(const FileHooks& hooks, const std::string& base, std::initializer_list<const char*> exts) {
  for (const char* ext : exts) {
    std::filesystem::path file = base;
    file += ext;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) continue;
    // The deck's own question as the system asks it; the graphics file
    // beside it is named.
    const QString text = std::string(ext) == ".gra"
                             ? QString("Overwrite existing file %1?").arg(QString::fromStdString(file.string()))
                             : QString("Overwrite existing file?");
    const pui::Answer answer = pui::msgbox(text, pui::Buttons::YesNo, pui::Icon::Question, pui::Answer::No);
    if (hooks.answered) hooks.answered(answer);
    if (answer == pui::Answer::No) return false;
  }
  return true;
}

}  // namespace

ExchangeCommands attachexchange(shell::Host& w, FileHooks hooks) {
  ExchangeCommands c;
  c.importinp = opener(w, readinp, ".inp", [](model::Document& d) { resetcoordsys(d.model); });
  c.importmod = opener(w, readmod, ".mod");
  c.importmoses = opener(w, readmoses, ".dat");
  c.importply = opener(w, readply, ".ply");
  // A model exported goes on under the name of the export.
  auto exported = [&w, renamed = hooks.renamed](const std::string& base, bool ok) {
    if (ok) {
      w.doc.model.modelbase = base;
      if (renamed) renamed();
    }
    return ok;
  };
  c.exportinpas = [&w, hooks, exported](const std::string& base) {
    if (!mayoverwrite(hooks, base, {".inp", ".gra"})) return false;
    return exported(base, tell(exportinp(w.doc, base)));
  };
  // The MOSES export settings, kept while the program runs.
  auto moses = std::make_shared<MosesExport>();
  c.exportppoas = [&w, hooks, exported, moses](const std::string& base) {
    if (!mayoverwrite(hooks, base, {".ppo"})) return false;
    return exported(base, tell(exportppo(w.doc, base, std::filesystem::path(base).filename().string(), *moses)));
  };
  w.menus->commands->sethandler("define.groupsettings", [&w, moses] {
    MosesSettings form(w.doc, *moses, w.dialogparent());
    form.exec();
  });
  return c;
}

}  // namespace exchange

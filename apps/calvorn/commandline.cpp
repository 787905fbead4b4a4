#include "apps/calvorn/commandline.h"

#include <memory>
#include <ostream>

#include "model/document.h"
#include "model/filecommands.h"
#include "model/startup.h"

namespace calvorn {

int printanalysistype(const std::filesystem::path& tekfile, std::ostream& out, std::ostream& err) {
  auto doc = std::make_unique<model::Document>();
  doc->model.hooks.message = [&err](const std::string& text, model::MessageIcon) { err << text << '\n'; };
  model::PlainMarks marks;
  if (model::startup(*doc, marks, {}) != model::StartResult::Ready) return 1;
  std::filesystem::path base = std::filesystem::absolute(tekfile).lexically_normal();
  base.replace_extension();
  const model::OpenResult r = model::openmodel(*doc, base);
  if (r.code != model::OpenResult::Code::Opened) {
    if (r.code == model::OpenResult::Code::NotFound) err << "No model " << tekfile.string() << '\n';
    return 1;
  }
  out << model::analysistype(doc->model) << '\n';
  return 0;
}

}  // namespace calvorn

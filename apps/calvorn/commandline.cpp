#include "apps/calvorn/commandline.h"

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <string_view>
#include <system_error>

#include "model/document.h"
#include "model/filecommands.h"
#include "model/startup.h"

namespace calvorn {

namespace {

// The options of QGuiApplication and QApplication that take their value
// as the next argument (Qt takes them with one dash or two).
bool takesvalue(std::string_view arg) {
  static constexpr std::array<std::string_view, 15> options = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin",  "-qwindowgeometry",
      "-geometry", "-qwindowtitle",       "-title",         "-qwindowicon", "-icon",
      "-display",  "-session",            "-style",         "-stylesheet",  "-name"};
  if (arg.rfind("--", 0) == 0) arg.remove_prefix(1);
  return std::find(options.begin(), options.end(), arg) != options.end();
}

}  // namespace

bool ondisk(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status link = std::filesystem::symlink_status(path, ec);
  if (ec || link.type() == std::filesystem::file_type::not_found) return false;
  return !std::filesystem::is_directory(path, ec);
}

Arguments splitarguments(const std::vector<std::string>& args,
                         const std::function<bool(const std::string&)>& exists) {
  Arguments a;
  if (args.empty()) return a;
  a.qt.push_back(0);
  bool value = false;  // the argument is the value of the Qt option before it
  for (int i = 1; i < static_cast<int>(args.size()); ++i) {
    const std::string& arg = args[static_cast<std::size_t>(i)];
    if (arg == "--") {
      // Whatever follows is the program's: the first is the model.
      if (a.model < 0 && i + 1 < static_cast<int>(args.size())) a.model = i + 1;
      break;
    }
    if (!value && a.model < 0 && exists(arg)) {
      a.model = i;
      continue;
    }
    a.qt.push_back(i);
    value = !value && takesvalue(arg);
  }
  return a;
}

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

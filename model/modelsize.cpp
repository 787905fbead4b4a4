#include "model/modelsize.h"

#include <optional>

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace {

std::filesystem::path declarationfile(const std::filesystem::path& folder) {
  if (auto found = pio::findFileNoCase(folder, kDeclarationFile)) return *found;
  return folder / kDeclarationFile;
}

// The seven sizes as values of the declaration; nothing when the file is
// refused.
std::optional<std::array<Variant, 8>> readfields(const std::filesystem::path& folder) {
  try {
    const std::array<int, 8> sizes = readdeclaration(folder);
    std::array<Variant, 8> out;
    for (int i = 1; i <= 7; ++i) out[i] = Variant(sizes[i]);
    return out;
  } catch (const pio::FieldError&) {
    return std::nullopt;
  }
}

}  // namespace

bool readmodelsize(Model& m, const std::filesystem::path& folder, FileStatus* rewrite) {
  setdefaultmodelsize(m, 4);
  // Values that cannot size the tables are refused here, with the defaults,
  // rather than allocated.
  const std::optional<std::array<Variant, 8>> read = readfields(folder);
  if (read && checkeddeclaration(*read)) {
    m.modelsize = *read;
    if (rewrite) *rewrite = FileStatus::fine();
    return true;
  }
  setdefaultmodelsize(m, 2);
  m.say(modelsizemessage(folder));
  FileStatus w = writemodelsize(m, folder);
  if (rewrite) *rewrite = w;
  return false;
}

FileStatus writemodelsize(const Model& m, const std::filesystem::path& folder) {
  pio::FieldWriter out;
  for (int i = 1; i <= 7; ++i) {
    const Variant& v = m.modelsize[i];
    if (v.isnumber())
      out.num(v.number);
    else
      out.text(v.text);
    out.endl();
  }
  const std::filesystem::path path = declarationfile(folder);
  std::string error;
  // The error names the file and the system's reason.
  if (!pio::atomicWrite(path, out.str(), &error)) return FileStatus::fail(FileStatus::Code::WriteFailed, error);
  return FileStatus::fine();
}

}  // namespace model

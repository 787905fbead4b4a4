#include "model/modelsize.h"

#include <optional>

#include "model/modelreaders.h"
#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace {

std::filesystem::path declarationfile(const std::filesystem::path& folder) {
  if (auto found = pio::findFileNoCase(folder, kDeclarationFile)) return *found;
  return folder / kDeclarationFile;
}

// The seven sizes as values of the declaration; nothing when the file is
// refused. `unread`: the file is there and was not read (a read error, no
// permission, far too large).
std::optional<std::array<Variant, 8>> readfields(const std::filesystem::path& folder, bool& unread) {
  unread = false;
  try {
    const std::array<int, 8> sizes = readdeclaration(folder);
    std::array<Variant, 8> out;
    for (int i = 1; i <= 7; ++i) out[i] = Variant(sizes[i]);
    return out;
  } catch (const pio::FieldError& e) {
    unread = readerrorkind(e) == ReadError::Kind::Unreadable;
    return std::nullopt;
  }
}

}  // namespace

bool readmodelsize(Model& m, const std::filesystem::path& folder, FileStatus* rewrite) {
  setdefaultmodelsize(m, 4);
  // Values that cannot size the tables are refused here, with the defaults,
  // rather than allocated.
  bool unread = false;
  const std::optional<std::array<Variant, 8>> read = readfields(folder, unread);
  if (read && checkeddeclaration(*read)) {
    m.modelsize = *read;
    if (rewrite) *rewrite = FileStatus::fine();
    return true;
  }
  // The defaults of the declaration shipped, which open every bundled
  // example (the portal's three combinations count as load cases).
  setdefaultmodelsize(m);
  m.say(modelsizemessage(folder));
  // A declaration that could not be read is not replaced: it may be the
  // user's own, and read again next time.
  FileStatus w = unread ? FileStatus::fine() : writemodelsize(m, folder);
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

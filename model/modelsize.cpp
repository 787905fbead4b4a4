#include "model/modelsize.h"

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace {

std::filesystem::path declarationfile(const std::filesystem::path& folder) {
  if (auto found = pio::findFileNoCase(folder, kModelSizeFile)) return *found;
  return folder / kModelSizeFile;
}

// Reads the seven fields; false on a missing file, too few fields or an
// empty field.
bool readfields(const std::filesystem::path& path, std::array<Variant, 8>& out) {
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(path);
    for (int i = 1; i <= 7; ++i) {
      pio::Field f = in.next();
      switch (f.kind) {
        case pio::Field::Kind::Empty:
          return false;
        case pio::Field::Kind::Number:
        case pio::Field::Kind::Bool:
          out[i] = Variant(f.number);
          break;
        case pio::Field::Kind::Text:
          out[i] = Variant(f.text);
          break;
      }
    }
    return true;
  } catch (const pio::FieldError&) {
    return false;
  }
}

}  // namespace

bool readmodelsize(Model& m, const std::filesystem::path& folder, FileStatus* rewrite) {
  setdefaultmodelsize(m, 4);
  std::array<Variant, 8> read = m.modelsize;
  // Values that cannot size the tables are refused here, with the defaults,
  // rather than allocated.
  if (readfields(declarationfile(folder), read) && checkeddeclaration(read)) {
    m.modelsize = read;
    if (rewrite) *rewrite = FileStatus::fine();
    return true;
  }
  setdefaultmodelsize(m, 2);
  m.say(kModelSizeMessage);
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
  if (!pio::atomicWrite(path, out.str(), &error))
    return FileStatus::fail(FileStatus::Code::WriteFailed,
                            "Could not write " + path.string() + ": " + error);
  return FileStatus::fine();
}

}  // namespace model

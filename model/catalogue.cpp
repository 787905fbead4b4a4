#include "model/catalogue.h"

#include "platform/io/fieldio.h"
#include "platform/io/files.h"

namespace model {

namespace {

using Code = FileStatus::Code;

template <class Body>
FileStatus readcatalogue(const std::filesystem::path& folder, const char* name, Body body) {
  std::optional<std::filesystem::path> path = pio::findFileNoCase(folder, name);
  if (!path) return FileStatus::fail(Code::Missing, (folder / name).string() + " not found");
  try {
    pio::FieldReader in = pio::FieldReader::fromFile(*path);
    const int n = in.readInt();
    if (n < 0 || n > kCatalogueBound + 1)
      in.fail("the catalogue holds " + std::to_string(n) + " entries, at most " +
              std::to_string(kCatalogueBound + 1) + " are allowed");
    body(in, n);
    return FileStatus::fine();
  } catch (const pio::FieldError& e) {
    return FileStatus::fail(e.line == 0 ? Code::Missing : Code::Malformed, e.what());
  }
}

}  // namespace

FileStatus readeltyp(Model& m, const std::filesystem::path& folder) {
  return readcatalogue(folder, "ELTYP.DAT", [&](pio::FieldReader& in, int n) {
    m.neltypes = n - 1;
    for (int t = 0; t < n; ++t) {
      std::string name = in.readString();
      const int nodes = in.readInt();
      if (nodes < 0 || nodes > 4) in.fail("node count of type " + std::to_string(t) + " is not 0 to 4");
      m.eltypename[t] = std::move(name);
      m.eltypenodes[t] = nodes;
    }
  });
}

FileStatus readeldes(Model& m, const std::filesystem::path& folder) {
  return readcatalogue(folder, "ELDES.DAT", [&](pio::FieldReader& in, int n) {
    m.neltypes = n - 1;
    for (int t = 0; t < n; ++t) m.eltypedesc[t] = in.readString();
  });
}

}  // namespace model

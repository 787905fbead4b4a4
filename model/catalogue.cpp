#include "model/catalogue.h"

#include "model/modelreaders.h"

namespace model {

namespace {

using Code = FileStatus::Code;

// Runs `read` and turns a failure into a status naming the file.
template <class Read>
FileStatus catalogue(Read read) {
  try {
    read();
    return FileStatus::fine();
  } catch (const pio::FieldError& e) {
    // A file there that cannot be read is not taken for a missing one.
    switch (readerrorkind(e)) {
      case ReadError::Kind::Missing: return FileStatus::fail(Code::Missing, e.what());
      case ReadError::Kind::Unreadable: return FileStatus::fail(Code::Unreadable, e.what());
      default: return FileStatus::fail(Code::Malformed, e.what());
    }
  }
}

}  // namespace

FileStatus readeltyp(Model& m, const std::filesystem::path& folder) {
  return catalogue([&] {
    const Catalogue c = readcatalogue(folder, kCatalogueBound + 1);
    const int n = static_cast<int>(c.name.size());
    m.neltypes = n - 1;
    for (int t = 0; t < n; ++t) {
      m.eltypename[t] = c.name[t];
      m.eltypenodes[t] = c.nodes[t];
    }
  });
}

FileStatus readeldes(Model& m, const std::filesystem::path& folder) {
  return catalogue([&] {
    const std::vector<std::string> d = readdescriptions(folder, kCatalogueBound + 1);
    const int n = static_cast<int>(d.size());
    m.neltypes = n - 1;
    for (int t = 0; t < n; ++t) m.eltypedesc[t] = d[t];
  });
}

}  // namespace model

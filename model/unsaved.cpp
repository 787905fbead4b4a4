#include "model/unsaved.h"

#include <algorithm>
#include <optional>

#include "model/fileio_internal.h"
#include "model/filecommands.h"
#include "model/tekparts.h"
#include "platform/io/digest.h"
#include "platform/io/files.h"

namespace model {

SetDigests digestsoftexts(const Document& d) {
  SetDigests out;
  // What a save writes: on a copy, prepared as a save prepares the
  // document (a renumbering of the nodes changes what the solver reads)
  // and laid out by the same writers.
  Document copy = d;
  std::vector<SetText> texts;
  try {
    preparesave(copy);
    texts = settexts(copy.model);
  } catch (const detail::UnwritableValue&) {
    return out;
  }
  for (const SetText& t : texts) {
    out.files.push_back(pio::sha256hex(t.text));
    if (std::string_view(t.ext) == ".tek") out.tekmodel = pio::sha256hex(tekmodelpart(t.text));
  }
  return out;
}

SetDigests digestsondisk(const std::filesystem::path& base) {
  SetDigests out;
  for (const std::string& ext : setextensions()) {
    const std::filesystem::path file = pio::modelFile(base, ext);
    const bool tek = ext == ".tek";
    if (pio::probeFile(file) == pio::Presence::Absent) {
      out.files.emplace_back("-");
      if (tek) out.tekmodel = "-";
      continue;
    }
    // A file that cannot be read is no file a save would leave alone.
    out.files.push_back(pio::filedigest(file).value_or("unreadable"));
    if (tek) out.tekmodel = pio::filedigest(file, nullptr, tekmodelpart).value_or("unreadable");
  }
  return out;
}

Unsaved unsaved(const SetDigests& now, const SetDigests& saved) {
  if (now.files.empty() || now.files.size() != saved.files.size()) return Unsaved::Model;
  const std::vector<std::string>& order = setextensions();
  Unsaved out = Unsaved::Nothing;
  for (std::size_t k = 0; k < now.files.size(); ++k) {
    if (now.files[k] == saved.files[k]) continue;
    if (k < order.size() && order[k] == ".tek" && now.tekmodel == saved.tekmodel) {
      out = Unsaved::Views;
      continue;
    }
    return Unsaved::Model;
  }
  return out;
}

std::string lostelements(const Model& m, const std::filesystem::path& base) {
  const int slots = std::min(m.slotcount(), m.elements.ubound0());
  for (int e = 1; e <= slots; ++e)
    if (m.elements(e, 0) > 0) return {};
  const std::filesystem::path file = pio::modelFile(base, ".tek");
  const std::optional<TekCounts> there = tekcountsof(file);
  if (!there || there->elements == 0) return {};
  auto count = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "The model to be saved has no elements, and the model in " + file.string() + " has " +
         count(there->elements, "element", "elements") + " on " + count(there->nodes, "node", "nodes") +
         ": the save would replace it with a model without elements.";
}

}  // namespace model

#include "solver/core/modelfiles.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/io/files.h"

namespace solver {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string_view s) { return pio::lowerascii(s); }

bool isfile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

struct ModelFiles::List {
  std::string base;
  fs::path dir;      // the model's folder as the base names it (empty: none)
  std::string stem;  // the base name without the folder
  std::mutex mutex;
  bool listed = false;
  bool unlisted = false;  // the folder could not be listed (one that can be written but not read)
  // The folder's files whose names start with the stem or "." and the
  // stem (any case), in name order, each with its name in lower case.
  std::vector<std::pair<std::string, std::string>> entries;

  std::string pathof(const std::string& name) const { return dir.empty() ? name : (dir / name).string(); }

  void list() {
    if (listed) return;
    listed = true;
    const std::string want = lower(stem), hidden = "." + want;
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
    unlisted = static_cast<bool>(ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      std::string low = lower(name);
      if (low.compare(0, want.size(), want) != 0 && low.compare(0, hidden.size(), hidden) != 0) continue;
      // Another model's, whose name differs from this one's in case only.
      if (pio::anothermodels(dir, stem, name)) continue;
      std::error_code ec2;
      if (it->is_regular_file(ec2)) entries.emplace_back(std::move(name), std::move(low));
    }
    std::sort(entries.begin(), entries.end());
  }

  // Adds the name stem + ext to the list (a file the run may write).
  void add(std::string_view ext) {
    std::pair<std::string, std::string> e{stem + std::string(ext), lower(stem + std::string(ext))};
    const auto at = std::lower_bound(entries.begin(), entries.end(), e);
    if (at == entries.end() || *at != e) entries.insert(at, std::move(e));
  }

  // The existing spelling of stem + ext, or empty. Called with the mutex.
  std::string find(std::string_view ext) {
    const std::string want = stem + std::string(ext);
    if (isfile(pathof(want))) return pathof(want);
    list();
    const std::string low = lower(want);
    for (const auto& [name, l] : entries)
      if (l == low && name != want && isfile(pathof(name))) return pathof(name);
    // A folder that cannot be listed still opens its files by name: the
    // extension as the programs write it, in small letters and in capitals.
    if (unlisted) {
      std::string upper(ext);
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      for (const std::string& spelt : {stem + lower(ext), stem + upper})
        if (spelt != want && isfile(pathof(spelt))) return pathof(spelt);
    }
    return {};
  }
};

ModelFiles::ModelFiles(const std::string& modelbase) : list_(std::make_shared<List>()) {
  list_->base = modelbase;
  const fs::path b(modelbase);
  list_->dir = b.parent_path();
  list_->stem = b.filename().string();
}

const std::string& ModelFiles::base() const {
  static const std::string none;
  return list_ ? list_->base : none;
}

ModelFiles ModelFiles::of(const std::string& modelbase) const {
  if (list_ && list_->base == modelbase) return *this;
  return ModelFiles(modelbase);
}

std::string ModelFiles::find(std::string_view ext) const {
  if (!list_ || list_->base.empty()) return {};
  std::lock_guard<std::mutex> lock(list_->mutex);
  return list_->find(ext);
}

std::string ModelFiles::path(std::string_view ext) const {
  if (!list_ || list_->base.empty()) return std::string(ext);
  std::lock_guard<std::mutex> lock(list_->mutex);
  std::string found = list_->find(ext);
  if (!found.empty()) return found;
  // Not there yet: a file the run may write under this name, which later
  // lookups under any spelling must see. Spelt as find spells it once it
  // exists (the folder, then the name), not as the base was written: a
  // file the run writes twice is one path, whatever the base's separators.
  list_->add(ext);
  return list_->pathof(list_->stem + std::string(ext));
}

bool ModelFiles::remove(std::string_view ext) const {
  if (!list_ || list_->base.empty()) return true;
  std::lock_guard<std::mutex> lock(list_->mutex);
  List& l = *list_;
  l.list();
  const std::string want = l.stem + std::string(ext), low = lower(want);
  // The exact spelling, which the list may not hold (written in this run),
  // then every other one the list holds.
  bool ok = !isfile(l.pathof(want)) || pio::removeIfExists(l.pathof(want));
  for (const auto& [name, lname] : l.entries)
    if (lname == low && name != want && isfile(l.pathof(name)) && !pio::removeIfExists(l.pathof(name))) ok = false;
  return ok;
}

std::vector<std::string> ModelFiles::names() const {
  if (!list_ || list_->base.empty()) return {};
  std::lock_guard<std::mutex> lock(list_->mutex);
  list_->list();
  std::vector<std::string> out;
  for (const auto& e : list_->entries)
    if (isfile(list_->pathof(e.first))) out.push_back(e.first);
  return out;
}

std::string ModelFiles::folderpath(const std::string& name) const {
  return list_ ? list_->pathof(name) : name;
}

}  // namespace solver

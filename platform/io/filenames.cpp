#include "platform/io/filenames.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

namespace pio {

namespace fs = std::filesystem;

std::string lowerascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// The entry `name` of `folder`, matched without regard to case: a regular
// file (a link followed), the exact name first; with `anything`, when there
// is none, whatever else stands under such a name (a folder, a device, a
// link that leads nowhere), the exact name first.
// With `stem`, a file of another model whose name differs from it in case
// only is passed over (anothermodels).
std::optional<fs::path> findNoCase(const fs::path& folder, std::string_view name, bool anything,
                                   std::string_view stem = {}) {
  fs::path dir = folder.empty() ? fs::path(".") : folder;
  std::error_code ec;
  fs::path exact = dir / fs::path(std::string(name));
  auto given = [&](const fs::path& found) { return folder.empty() ? found.filename() : found; };
  if (fs::is_regular_file(exact, ec)) return given(exact);
  std::string want = lowerascii(name);
  std::vector<fs::path> files, others;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (lowerascii(it->path().filename().string()) != want) continue;
    if (!stem.empty() && anothermodels(dir, stem, it->path().filename().string())) continue;
    std::error_code ec2;
    (it->is_regular_file(ec2) ? files : others).push_back(it->path());
  }
  if (!files.empty()) return given(*std::min_element(files.begin(), files.end()));
  if (!anything) return std::nullopt;
  if (std::error_code ec2; fs::symlink_status(exact, ec2).type() != fs::file_type::not_found && !ec2)
    return given(exact);
  if (!others.empty()) return given(*std::min_element(others.begin(), others.end()));
  return std::nullopt;
}

// Whether `folder` holds a ".tek" (extension in any case) of the base name
// `stem`, spelt exactly so: a regular file, or a link, also one that leads
// nowhere (the model's own file on a share not mounted, which its reader
// names).
bool hasowntek(const fs::path& folder, std::string_view stem) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != stem.size() + 4 || name.compare(0, stem.size(), stem) != 0) continue;
    if (lowerascii(std::string_view(name).substr(stem.size())) != ".tek") continue;
    std::error_code ec2;
    if (it->is_regular_file(ec2) || it->is_symlink(ec2)) return true;
  }
  return false;
}

}  // namespace

bool anothermodels(const fs::path& folder, std::string_view stem, std::string_view name) {
  const std::size_t at = !name.empty() && name[0] == '.' && (stem.empty() || stem[0] != '.') ? 1 : 0;
  if (name.size() < at + stem.size()) return false;
  const std::string_view spelt = name.substr(at, stem.size());
  if (spelt == stem || lowerascii(spelt) != lowerascii(stem)) return false;
  const fs::path dir = folder.empty() ? fs::path(".") : folder;
  return hasowntek(dir, spelt) && hasowntek(dir, stem);
}

std::optional<fs::path> findFileNoCase(const fs::path& folder, std::string_view name) {
  return findNoCase(folder, name, false);
}

fs::path modelFile(const fs::path& base, std::string_view ext) {
  std::string name = base.filename().string() + std::string(ext);
  if (auto found = findNoCase(base.parent_path(), name, true, base.filename().string())) return *found;
  return fs::path(base.string() + std::string(ext));
}

namespace {

std::mutex folderMutex;
fs::path folderOverride;

}  // namespace

fs::path programFolder() {
  {
    std::lock_guard<std::mutex> lock(folderMutex);
    if (!folderOverride.empty()) return folderOverride;
  }
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
  return fs::current_path(ec);
}

void setProgramFolder(const fs::path& folder) {
  std::lock_guard<std::mutex> lock(folderMutex);
  folderOverride = folder;
}

}  // namespace pio

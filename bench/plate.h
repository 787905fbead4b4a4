#pragma once
// The plate of bench/peer_compare.py (1000 x 1000 x 10, N x N four-node
// shells, simply supported, two load cases) and a program folder with a
// model-size declaration large enough for it, for the benchmarks that open
// it in the main window.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace benchplate {

namespace fs = std::filesystem;

inline void writelines(const fs::path& file, const std::vector<std::string>& lines) {
  std::ofstream out(file, std::ios::binary);
  for (const std::string& l : lines) out << l << "\r\n";
}

inline std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The plate "plate" in `folder`, every file of its set, as
// bench/peer_compare.py writes its held plate.
inline void writeplate(const fs::path& folder, int n) {
  const int side = n + 1;
  const double h = 1000.0 / n;
  auto node = [&](int i, int j) { return std::to_string(j * side + i + 1); };
  std::vector<std::string> tek = {std::to_string(side * side) + "," + std::to_string(n * n)};
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) tek.push_back(num(h * i) + "," + num(h * j) + ",0");
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      tek.push_back("9");
      tek.push_back(node(i, j) + "," + node(i + 1, j) + "," + node(i + 1, j + 1) + "," + node(i, j + 1) + ",1");
    }
  // The views' rotations as a new model has them.
  for (const char* view : {"0,0,0,0.785398163397448,0.785398163397448,0,1000000,1",
                           "0,0,0,1.5707963267949,-1.5707963267949,0,1000000,1", "0,0,0,0,1.5707963267949,0,1000000,1",
                           "0,0,0,0,0,0,1000000,1"})
    tek.push_back(view);
  std::vector<std::string> recs;
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      for (int d : {1, 2, 6}) recs.push_back(node(i, j) + "," + std::to_string(d) + ",0");
      if (i == 0 || j == 0 || i == n || j == n) recs.push_back(node(i, j) + ",3,0");
    }
  std::vector<std::string> vpl = {std::to_string(recs.size())};
  vpl.insert(vpl.end(), recs.begin(), recs.end());
  std::vector<std::string> knk = {std::to_string((n - 1) * (n - 1))};
  for (int j = 1; j < n; ++j)
    for (int i = 1; i < n; ++i) knk.push_back(node(i, j) + ",3," + num(-0.01 * h * h));
  knk.push_back("1");
  knk.push_back(node(n / 2, n / 2) + ",3,-1000");
  std::vector<std::string> mlt = {"1", "\"Plate\"", "210000", "0.3", "7.85E-09", "10", "0", "0"};
  for (int i = 0; i < 6; ++i) mlt.push_back("0");
  for (int i = 0; i < 6; ++i) mlt.push_back("0,0,0,0,0,0");
  std::vector<std::string> lcd = {"2", "\"Pressure\""};
  for (int i = 0; i < 6; ++i) lcd.push_back("0");
  lcd.push_back("\"Point\"");
  for (int i = 0; i < 6; ++i) lcd.push_back("0");
  writelines(folder / "plate.tek", tek);
  writelines(folder / "plate.vpl", vpl);
  writelines(folder / "plate.knk", knk);
  writelines(folder / "plate.mlt", mlt);
  writelines(folder / "plate.lcd", lcd);
  writelines(folder / "plate.ell", {"0", "0"});
  // The rest of the set, as the main program saves it: no element turned,
  // no construction geometry, a combination of each load case alone, no
  // patch, a line of description.
  writelines(folder / "plate.rot", std::vector<std::string>(static_cast<std::size_t>(n) * n, "0"));
  writelines(folder / "plate.gra", {});
  writelines(folder / "plate.lco", {"2", "2", "\"Lcomb1\"", "1", "0", "\"Lcomb2\"", "0", "1"});
  writelines(folder / "plate.pat", {"0"});
  writelines(folder / "plate.txt", {"Plate " + std::to_string(n) + "x" + std::to_string(n) + " type 9, held"});
}

// A copy of the program folder `bin` in `prog`, its model size declaration
// fit for the plate of N x N.
inline void copyprogram(const fs::path& bin, const fs::path& prog, int n) {
  fs::create_directories(prog);
  for (const auto& f : fs::directory_iterator(bin))
    if (f.is_regular_file()) fs::copy_file(f.path(), prog / f.path().filename(), fs::copy_options::overwrite_existing);
  writelines(prog / "decmem.DAT", {std::to_string((n + 1) * (n + 1) + 10), std::to_string(n * n + 10),
                                    std::to_string(3 * (n + 1) * (n + 1) + 4 * n + 10), "100", "100", "100", "4"});
}

}  // namespace benchplate

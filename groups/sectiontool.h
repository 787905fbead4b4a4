#pragma once
// The section calculator without its widgets: the calculator's controls as
// texts and flags, the layout of each family and mode, the unit factor and
// the scaled display of a table row, and OK. No Qt.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "groups/sectioncalc.h"
#include "groups/sections.h"

namespace groups {

// The standard-section table of the program folder, read from its cache
// once per run (again only after a rebuild or for another folder).
struct SectionLibrary {
  std::filesystem::path folder;       // the program folder it was read from
  bool secloaded = false;             // a read was tried
  std::optional<SectionTable> table;  // empty when the cache could not be read
  std::string error;                  // why not

  // Reads "sections.dig" of `folder` unless that was done already.
  void readsections(const std::filesystem::path& folder);
  const SectionTable* loaded() const { return table ? &*table : nullptr; }
};

// The library of the running program.
SectionLibrary& sectionlibrary();

// Message shown when the table cannot be used.
std::string tableunavailable(const std::string& reason);

// The calculator's controls.
struct SectionForm {
  std::string familytext = "Tubular";  // the family list's text
  bool tablemode = false;              // "Select from database" chosen
  bool manualvisible = true;           // the option "Manual input" shown
  bool tableenabled = true;            // the option "Select from database" usable
  bool rename = true;                  // "Change Groupname to section name"
  std::string unittext = "mm";         // the unit list's text
  bool unitsvisible = false;           // the "Select Units" frame
  std::vector<std::string> rows;       // entries of the row list
  std::string rowtext;                 // the row list's text
  bool rowlistvisible = false;
  std::string sectionname;             // the "Section name" field (manual mode)
  bool namevisible = true;
  std::array<std::string, 4> dimtexts;       // dimension fields
  std::array<std::string, 4> dimcaptions;    // their name captions
  std::array<std::string, 4> unitcaptions;   // their unit captions
  int dimrows = 0;                     // dimension rows shown
  bool dimseditable = true;
  int sketch = -1;                     // sketch frame shown (0..7), -1 none
  std::string axes;                    // which local axes the section's parts follow
  std::string message;                 // the message line
};

// Sketch frame of a family (0..7), -1 for none.
int sketchof(int family);
// Where the local axes of a beam of the family's section point (the web,
// or the side of height H, along local z; the width B along local y),
// which second moment is taken about which, and which one a 2-D analysis
// bends every beam with. Empty for a text that is no family.
std::string sectionaxes(int family);
const std::array<const char*, 8>& sketchcaptions();

class SectionTool {
 public:
  // `table` may be null: table mode is then not offered and `why` says why.
  explicit SectionTool(const SectionTable* table, const std::string& why = {});

  SectionForm form;
  int secrow = 0;        // the chosen table row
  double secscale = 1;   // row unit / chosen unit (set in table mode only)

  // The window's load: family "Tubular", manual mode, unit "mm".
  void open();
  void settype();
  void scalesections();
  void getsection();
  // Index of the family list's text; -1 for a text that is no entry.
  int family() const { return familyindex(form.familytext); }

  // What its controls do.
  void onFamily(const std::string& text);
  void onRow(const std::string& text);
  void onUnit(const std::string& text);
  void onMode(bool table);
  void onDimensionLeft(int k);
  // OK: the calculation for group `curgroup`. A refusal is shown in the
  // message line and the calculator stays open; otherwise the caller hands
  // the result to the group dialog and closes the calculator.
  CalcOutput onOK(int curgroup);

 private:
  const SectionTable* table_;
};

}  // namespace groups

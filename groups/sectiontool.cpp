// The section calculator's layout, unit scaling and OK.

#include "groups/sectiontool.h"

#include "groups/groupedit.h"
#include "platform/io/fieldio.h"
#include "platform/io/numfmt.h"

namespace groups {

// Keyed on the folder: secloaded is set before the read, so a repeated call for the same folder
// returns at once even after a failed read, leaving table empty and the reason in error until
// another folder is passed or secloaded is cleared.
void SectionLibrary::readsections(const std::filesystem::path& from) {
  if (secloaded && folder == from) return;
  folder = from;
  secloaded = true;
  error.clear();
  table = readsectionsdig(from / "sections.dig", &error);
}

// A function-local static, built on first use and shared by every caller.
SectionLibrary& sectionlibrary() {
  static SectionLibrary library;
  return library;
}

std::string tableunavailable(const std::string& reason) {
  return "The section table cannot be used (" + reason + "); only manual input is available.";
}

// Both H-beam families share frame 1, so each later family's frame is one below its index:
// kBoxSection (7) gives frame 6, captioned "Box-Profile"; indices outside 0..8 give -1.
int sketchof(int family) {
  static constexpr int kSketch[kFamilyCount] = {0, 1, 1, 2, 3, 4, 5, 6, 7};
  return family >= 0 && family < kFamilyCount ? kSketch[family] : -1;
}

std::string sectionaxes(int family) {
  const char* parts = nullptr;
  switch (family) {
    case kTubular:
      parts = "Local y and z of a beam lie across the tube, which bends alike about both (I yy = I zz).";
      break;
    case kHBeamMetric:
    case kHBeamUS:
    case kTProfile:
    case kCProfile:
      parts = "The web (H) follows local z, the flanges (B) local y: I yy, about y, is the strong axis.";
      break;
    case kBoxSection:
      parts = "The webs (H) follow local z, the flanges (B) local y: I yy, about y, is the strong axis.";
      break;
    case kLProfile:
    case kDLProfile:
      parts = "The leg of height H follows local z, the leg of width B local y: I yy is about y, I zz about z.";
      break;
    case kPrismaticBar:
      parts = "H follows local z, B local y: I yy is about y, I zz about z.";
      break;
    default:
      return {};
  }
  return std::string(parts) + " A 2-D analysis bends every beam about z, with I zz.";
}

const std::array<const char*, 8>& sketchcaptions() {
  static const std::array<const char*, 8> captions = {"Tubular Section", "H-Beam Section", "T-Profile",
                                                      "L-Profile",       "DL-Profile",     "C-Profile",
                                                      "Box-Profile",     "Prismatic Section"};
  return captions;
}

SectionTool::SectionTool(const SectionTable* table, const std::string& why) : table_(table) {
  form.tableenabled = table_ != nullptr;
  // An empty reason is replaced so the message line still explains why table mode is disabled.
  if (!table_) form.message = tableunavailable(why.empty() ? "it was not read" : why);
}

void SectionTool::open() {
  // Manual mode is set before onFamily so settype lays out the manual controls; the fields are
  // cleared afterwards because manual-mode scaling leaves them untouched.
  form.familytext = families()[0].entry;
  form.unittext = unitnames()[0];
  form.tablemode = false;
  onFamily(form.familytext);
  form.dimtexts.fill({});
}

void SectionTool::settype() {
  form.manualvisible = true;
  form.dimseditable = !form.tablemode;
  form.unitsvisible = form.tablemode;
  form.dimrows = 0;
  form.sketch = -1;
  const int f = family();
  form.axes = sectionaxes(f);
  if (f < 0) return;

  form.dimrows = families()[f].dimensions;
  const auto captions = dimensioncaptions(f);
  for (int k = 0; k < 4; ++k) {
    form.dimcaptions[k] = captions[k];
    form.unitcaptions[k] = f == kTubular ? "L" : form.unittext;
  }
  form.sketch = sketchof(f);
  // DL-profiles offer no manual input; in manual mode control passes to onMode(true), which runs
  // settype again in table mode.
  if (f == kDLProfile) {
    form.manualvisible = false;
    if (!form.tablemode) {
      onMode(true);
      return;
    }
  }
  if (!form.tablemode) {
    form.rowlistvisible = false;
    form.namevisible = true;
    // Tubes get "Auto name"; other families append " Mod." to the chosen row, or to the family
    // entry when none is chosen, so row text R gives "R Mod.".
    if (f == kTubular) {
      form.rowtext.clear();
      form.sectionname = "Auto name";
    } else {
      form.sectionname = (form.rowtext.empty() ? std::string(families()[f].entry) : form.rowtext) + " Mod.";
    }
    return;
  }
  form.rowlistvisible = true;
  form.namevisible = false;
  form.rows.clear();
  // Rows come grouped by the family's type codes in list order, each code's rows in file order;
  // the first is selected, or an empty text when there are none, which findsection turns into row
  // 0.
  if (table_)
    for (const char* code : families()[f].codes)
      for (std::string& name : rowsofcode(*table_, code)) form.rows.push_back(std::move(name));
  onRow(form.rows.empty() ? std::string() : form.rows.front());
}

void SectionTool::scalesections() {
  if (form.tablemode && table_) {
    for (std::string& c : form.unitcaptions) c = form.unittext;
    // A row outside 1..rows falls back to the empty row 0. Columns 5 to 8 are B, H, tw, tf; a row
    // in "m" shown in "mm" gives secscale 1 / 0.001 = 1000, so B 0.2 shows as 200.
    const int r = secrow >= 0 && secrow <= table_->rows() ? secrow : 0;
    secscale = unitfactor(table_->secnames(r, 3)) / unitfactor(form.unittext);
    // The table holds single-precision values: 7 significant digits.
    for (int k = 0; k < 4; ++k)
      form.dimtexts[k] = pio::generalNumber(secscale * static_cast<double>(table_->secvalues(r, 5 + k)), 7);
  } else {
    // Manual mode overwrites the unit text settype put in every caption with "L".
    for (std::string& c : form.unitcaptions) c = "L";
  }
}

void SectionTool::getsection() {
  if (!form.tablemode) return;
  // Manual mode keeps secrow as it was; findsection gives the last exact name match, 0 for none.
  secrow = table_ ? findsection(*table_, form.rowtext) : 0;
}

void SectionTool::onFamily(const std::string& text) {
  form.familytext = text;
  form.rowtext.clear();
  settype();
  scalesections();
}

void SectionTool::onRow(const std::string& text) {
  form.rowtext = text;
  getsection();
  scalesections();
}

void SectionTool::onUnit(const std::string& text) {
  form.unittext = text;
  scalesections();
}

void SectionTool::onMode(bool table) {
  if (table && !table_) return;  // no table to choose from
  form.tablemode = table;
  settype();
  scalesections();
}

// Text that does not parse becomes "0"; the parsed value is not kept, and k outside 0..3 is
// ignored.
void SectionTool::onDimensionLeft(int k) {
  if (k < 0 || k > 3) return;
  double v = 0;
  if (!pio::parseNumber(form.dimtexts[k], v)) form.dimtexts[k] = "0";
}

// Copies the form, row and scale into the input; the refusal text goes to the message line as
// returned.
CalcOutput SectionTool::onOK(int curgroup) {
  CalcInput in;
  in.family = family();
  in.tablemode = form.tablemode;
  in.rename = form.rename;
  in.dimtexts = form.dimtexts;
  in.sectionname = form.sectionname;
  in.rowtext = form.rowtext;
  in.secrow = secrow;
  in.secscale = secscale;
  in.curgroup = curgroup;
  in.table = table_;
  CalcOutput out = sectioncalc(in);
  form.message = out.refusal;
  return out;
}

}  // namespace groups

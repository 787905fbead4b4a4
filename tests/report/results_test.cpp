// The result sections: a model analysed by derbin, and result files made
// by hand for the number formats, the analysis types, the mass summary and
// the damaged and missing files.
#include <functional>
#include <algorithm>
#include <sstream>

#include "model/resultstamp.h"
#include "fixture.h"
#include "post/resultreaders.h"

using namespace reporttest;

namespace {

class ReportResults : public ReportFolder {
 protected:
  void SetUp() override {
    ReportFolder::SetUp();
    buildframe();
    saveandopen("frame");
  }
  std::string base() { return m().modelbase; }
  // A result file of the model as it stands on disk (stamped so).
  void putresult(const std::string& ext, const std::string& text) {
    writeFile(base() + ext, text);
    ASSERT_TRUE(model::stampresults(base()));
  }
  static post::ReportChoice boxes(std::initializer_list<int> on) {
    post::ReportChoice c{};
    for (int i : on) c[i] = true;
    return c;
  }
  // A displacement file of analysis type `type` for the six nodes: node 2
  // carries `values` in load case 1, every other value is 0; load case 2
  // holds 999 everywhere (its factor in combination 3 is 0).
  void writervp(int type, const std::vector<double>& values) {
    const int per = type == 1 ? 2 : type == 3 ? 6 : 3;
    std::string s = "6," + std::to_string(type) + "\r\n";
    for (int lc = 1; lc <= 2; ++lc) {
      for (int n = 1; n <= 6; ++n) {
        for (int k = 0; k < per; ++k) {
          const double v = lc == 2 ? 999 : n == 2 ? values[k] : 0;
          s += (k ? "," : "") + pio::fieldDouble(v);
        }
        s += "\r\n";
      }
      s += "\"END\"\r\n";
    }
    putresult(".RVP", s);
  }
};

TEST_F(ReportResults, AnalysedFrameWithEveryBox) {
  // derbin's results of the plate with the beam: the page headers 1 to 14,
  // every section with its headings, rows and number forms. Numbers are
  // compared within a few per cent: solver noise near zero is no fault.
  analyse();
  post::ReportOutcome o;
  const std::string text = report(allboxes(), &o);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete) << o.reason;
  EXPECT_EQ(o.pages, 14);
  golden(text, "frame.rpt", true);
}

// A moment about the beam's axis at its end on the plate: the line-element
// page shows the torsional shear under "Stx" and takes it into "SC" as a
// shear stress.
TEST_F(ReportResults, TheLineElementPageShowsTheBeamsTorsionalShear) {
  const int j = ++m().loadnode(1, 0);  // load case 1: 2800 about X at node 5
  m().loadnode(1, j) = 5;
  m().loaddof(1, j) = 4;
  m().loadval(1, j) = 2800;
  saveandopen("twisted");
  analyse();
  const auto all = lines(report(boxes({post::kReportElementStresses})));
  // The words of the line element page of combination `c` under `heading`
  // in the row of element 3 at node `node`.
  const auto value = [&](const std::string& comb, const std::string& node, const std::string& heading) {
    const auto page = between(all, "                          Name   = " + comb, "------------------------------------------------------");
    std::vector<std::string> head, row;
    for (const std::string& l : page) {
      std::istringstream in(l);
      std::vector<std::string> w;
      for (std::string x; in >> x;) w.push_back(x);
      if (w.size() == 16 && w[0] == "EL") head.assign(w.begin() + 3, w.end());
      if (w.size() == 15 && w[0] == "3" && w[1] == node) row.assign(w.begin() + 2, w.end());
    }
    const auto at = std::find(head.begin(), head.end(), heading);
    double v = 0;
    EXPECT_TRUE(at != head.end() && row.size() == head.size() &&
                pio::parseNumber(row[at - head.begin()], v))
        << comb << " " << node << " " << heading;
    return v;
  };
  EXPECT_TRUE(std::find(all.begin(), all.end(), "Line Element Stress report") != all.end());
  // Comb A is load case 1 - 1.5 x load case 2: the torque 2800 over Wxx 280
  // on the face whose normal runs from node 5 to node 6, -10, with the
  // axial stress -30; Comb B leaves load case 1 out.
  for (const char* node : {"5", "6"}) {
    EXPECT_NEAR(value("Comb A", node, "Stx"), -10, 0.05) << node;
    EXPECT_NEAR(value("Comb A", node, "SC"), std::sqrt(30.0 * 30 + 3 * 10 * 10), 0.05) << node;
    EXPECT_NEAR(value("Comb B", node, "Stx"), 0, 1e-6) << node;
  }
}

TEST_F(ReportResults, DisplacementRowsByAnalysisType) {
  // Values kept to three significant digits; rotations in degrees, rounded
  // after the conversion (1.396321E-3 rad is 0.0800033 degrees).
  struct Case {
    int type;
    std::vector<double> values;
    std::string header1, header2, row;
  };
  const std::vector<Case> cases = {
      {0, {1.2345e-3, -0.045678, 7}, "               DX            DY            DZ",
       "NO             [L]           [L]           [L]",
       " 2             .00123       -.0457         7 "},
      {1, {1.2345e-3, -0.045678}, "               DX            DY", "NO             [L]           [L]",
       " 2             .00123       -.0457 "},
      {2, {1.2345e-3, -0.045678, 0.5}, "               DX            DY            RZ",
       "NO             [L]           [L]           [DEG]",
       " 2             .00123       -.0457         28.6 "},
      {3, {123456, -1, 0, 0.5, -0.25, 1.396321e-3},
       "               DX            DY            DZ            RX            RY            RZ",
       "NO             [L]           [L]           [L]           [DEG]         [DEG]         [DEG]",
       " 2             123000       -1             0             28.6         -14.3          .08 "},
  };
  m().combfactor(1, 2) = 0;  // combination 1: load case 1 alone
  for (const Case& c : cases) {
    writervp(c.type, c.values);
    const auto all = lines(report(boxes({post::kReportDisplacements})));
    const auto block = between(all, "Loadcombination Name = Comb B", "------------------------------------------------------");
    // combination 2 is half of load case 2: 499.5 everywhere, 500 in three digits
    ASSERT_GE(block.size(), 6u) << c.type;
    const auto first = between(all, "Loadcombination Name = Comb A", "------------------------------------------------------");
    ASSERT_EQ(first.size(), 12u) << c.type;
    EXPECT_EQ(first[2], c.header1);
    EXPECT_EQ(first[3], c.header2);
    EXPECT_EQ(first[6], c.row);
    EXPECT_TRUE(first[5].rfind(" 1             0 ", 0) == 0) << "[" << first[5] << "]";
    EXPECT_TRUE(block[5].rfind(" 1             500 ", 0) == 0) << "[" << block[5] << "]";
    // combination 3 has factor 0 for both load cases
    const auto last = between(all, "Loadcombination Name = Nothing", "------------------------------------------------------");
    ASSERT_EQ(last.size(), 12u);
    EXPECT_TRUE(last[6].rfind(" 2             0             0 ", 0) == 0) << last[6];
  }
  // The analysis line of each type.
  const std::vector<std::string> names = {
      "Three Dimensional analysis X Y Z degree of freedom", "Two Dimensional analysis X Y degree of freedom",
      "Two Dimensional analysis X Y RZ degree of freedom",
      "Three Dimensional analysis X Y Z RX RY RZ degree of freedom"};
  for (int t = 0; t < 4; ++t) {
    writervp(t, {0, 0, 0, 0, 0, 0});
    const auto all = lines(report({}));
    EXPECT_EQ(std::count(all.begin(), all.end(), names[t]), 1) << t;
  }
}

TEST_F(ReportResults, NodalForceRowsByAnalysisType) {
  // Type 2 writes its values as "scientific" texts without the sign blank.
  struct Case {
    int type;
    std::string header2, row;
  };
  const std::vector<Case> cases = {
      {0, "NO             [F]           [F]           [F]", " 2             123          -4.56          .789 "},
      {1, "NO             [F]           [F]", " 2             123          -4.56 "},
      {2, "NO             [F]           [F]           [F.L]", " 2            1.23E+02      -4.56E+00     7.89E-01"},
      {3, "NO             [F]           [F]           [F]           [F.L]         [F.L]         [F.L]",
       " 2             123          -4.56          0             0             0             .789 "},
  };
  writervp(3, {0, 0, 0, 0, 0, 0});
  for (const Case& c : cases) {
    const int per = c.type == 1 ? 2 : c.type == 3 ? 6 : 3;
    std::string s = " 6             " + std::to_string(c.type) + " \r\n";
    for (int lc = 1; lc <= 2; ++lc) {
      for (int i = 1; i <= 7; ++i) {
        s += std::to_string(i == 7 ? 0 : i);
        for (int k = 0; k < per; ++k) {
          double v = 0;
          if (lc == 1 && i == 2) v = k == 0 ? 123.4 : k == 1 ? -4.5649 : k == per - 1 ? 0.78912 : 0;
          s += "," + pio::fieldDouble(v);
        }
        s += "\r\n";
      }
      s += "\"END\"\r\n";
    }
    putresult(".KRT", s);
    const auto all = lines(report(boxes({post::kReportNodalForces})));
    const auto first = between(all, "Loadcombination Name = Comb A", "----------------------------------------------------------- ");
    ASSERT_EQ(first.size(), 12u) << c.type;
    EXPECT_EQ(first[3], c.header2);
    EXPECT_EQ(first[6], c.row);
  }
}

TEST_F(ReportResults, AFrequencyRunListsItsModes) {
  // A frequency analysis alone: a mode shape file (two modes, periods 0.5
  // and 0.125) and no displacement file.
  std::string eig = "3\r\n6\r\n";
  for (double period : {0.5, 0.125}) {
    eig += pio::fieldDouble(period) + "\r\n";
    for (int n = 1; n <= 6; ++n) eig += "0,0,0,0,0,1\r\n";
  }
  putresult(".EIG", eig);
  const auto all = lines(report(boxes({post::kReportDisplacements})));
  EXPECT_EQ(std::count(all.begin(), all.end(), "NO ANALYSIS PERFORMED"), 0);
  EXPECT_EQ(std::count(all.begin(), all.end(), "Three Dimensional analysis X Y Z RX RY RZ degree of freedom"), 1);
  const auto block = between(all, "FREQUENCY ANALYSIS PERFORMED", "******************  MASS REPORT *******************");
  const std::vector<std::string> want = {"FREQUENCY ANALYSIS PERFORMED", "", "MODE          PERIOD",
                                         "              [T]", "", " 1             .5 ", " 2             .125 ",
                                         "", ""};
  EXPECT_EQ(block, want);
  EXPECT_EQ(std::count(all.begin(), all.end(), "NO STATIC ANALYSIS PERFORMED"), 1);

  // Without either file, or with a mode shape file that cannot be read
  // whole, the report says that no analysis was performed.
  const std::string cut = eig.substr(0, eig.size() - 5);  // inside the last node record
  std::string huge = "3\r\n6\r\n1E39\r\n";  // a period beyond single precision
  for (int n = 1; n <= 6; ++n) huge += "0,0,0,0,0,1\r\n";
  const std::vector<const std::string*> files = {nullptr, &cut, &huge};
  for (const std::string* text : files) {
    if (text)
      putresult(".EIG", *text);
    else
      fs::remove(base() + ".EIG");
    const auto none = lines(report(boxes({post::kReportDisplacements})));
    EXPECT_EQ(std::count(none.begin(), none.end(), "NO ANALYSIS PERFORMED"), 2);
    EXPECT_EQ(std::count(none.begin(), none.end(), "FREQUENCY ANALYSIS PERFORMED"), 0);
  }
}

TEST_F(ReportResults, MassSummaryGivesCentresAndRadiiOfGyration) {
  // Group "Plate": two masses of 2 at x = -3 and x = +3: radius of
  // gyration 3 about y and z, 0 about x. Group "Beam": mass 1 at x = 2
  // with a second moment too small for its centre: radius 0 (no root of a
  // negative number).
  putresult(".EMS",
            "1,\"4.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"3.60E+01\",\"3.60E+01\"\r\n"
            "2,\"1.00E+00\",\"2.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"1.00E+00\",\"1.00E+00\"\r\n");
  const auto all = lines(report({}));
  const auto block = between(all, "******************  MASS REPORT *******************", "END");
  const std::vector<std::string> want = {
      "******************  MASS REPORT *******************",
      "",
      "Group         Mass          CoGx          CoGy          CoGz          Kxx           Kyy           Kzz",
      "              [M]            [L]           [L]           [L]          [L]           [L]           [L]",
      "",
      "Plate         4.00E+00      0.00E+00      0.00E+00      0.00E+00      0.00E+00      3.00E+00      3.00E+00      ",
      "Beam          1.00E+00      2.00E+00      0.00E+00      0.00E+00      0.00E+00      0.00E+00      0.00E+00      ",
      "",
      "Total         5.00E+00      4.00E-01      0.00E+00      0.00E+00      0.00E+00      2.69E+00      2.69E+00      ",
      ""};
  EXPECT_EQ(block, want);

  // The same two masses 12345.678 along X: the centre of gravity, held
  // in single precision, turned the radius 3 about Y and Z into 3.95.
  putresult(".EMS",
            "1,\"4.0000000000000000E+00\",\"4.9382712000000000E+04\",\"0.0000000000000000E+00\",\"0.0000000000000000E+00\","
            "\"0.0000000000000000E+00\",\"6.0966309711873600E+08\",\"6.0966309711873600E+08\"\r\n"
            "2,\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\"\r\n");
  const auto far = lines(report({}));
  EXPECT_EQ(std::count(far.begin(), far.end(),
                       "Plate         4.00E+00      1.23E+04      0.00E+00      0.00E+00      0.00E+00      3.00E+00      3.00E+00      "),
            1);

  // A group without mass: its moments divided by 1, its mass still 0.
  putresult(".EMS",
            "1,\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\"\r\n"
            "2,\"0.00E+00\",\"1.00E+00\",\"0.00E+00\",\"0.00E+00\",\"0.00E+00\",\"4.00E+00\",\"0.00E+00\"\r\n");
  const auto zero = between(lines(report({})), "Beam          0.00E+00      1.00E+00      0.00E+00      0.00E+00      0.00E+00      1.73E+00      0.00E+00      ", "");
  EXPECT_EQ(zero.size(), 1u);
}

TEST_F(ReportResults, MissingAndDamagedResultFiles) {
  analyse();
  // Stress files missing: each stress page says so.
  for (const char* ext : {".LES", ".NSR", ".NSL", ".NSA", ".NLA"}) fs::remove(base() + ext);
  // Nodal forces missing: no table of the values the readers held before.
  fs::remove(base() + ".KRT");
  post::ReportOutcome o;
  auto all = lines(report(allboxes(), &o));
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete);
  EXPECT_EQ(o.pages, 14);
  EXPECT_EQ(std::count(all.begin(), all.end(), "Stress component not calculated"), 5);
  EXPECT_EQ(std::count(all.begin(), all.end(), "RESULTS NOT AVAILABLE"), 3);
  EXPECT_EQ(std::count(all.begin(), all.end(), "               FX            FY            FZ            MX            MY            MZ"), 0);

  // A displacement file that ends inside a block ends the report there.
  std::string rvp = readFile(base() + ".RVP");
  rvp.resize(rvp.size() / 2);
  putresult(".RVP", rvp);
  all = lines(report(allboxes(), &o));
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Incomplete);
  EXPECT_NE(o.reason.find(".RVP"), std::string::npos) << o.reason;
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "Loadcombination Name = Comb A");

  // A mass summary naming a group the model does not have.
  putresult(".EMS", "7,\"1.00E+00\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"\r\n");
  all = lines(report({}, &o));
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Incomplete);
  EXPECT_EQ(all.back(), "");
}

TEST_F(ReportResults, AveragesListEachNodeOnceWhereAnElementHasTwoCornersOnIt) {
  // The quadrilateral of the plate made the triangle 1-2-4-4: node 4 is
  // listed once under the element, as nodes 1 and 2 are. Without its
  // corner 3 the triangle 2-5-3 and the beam would turn about node 2, a
  // mechanism whose results the check refuses: node 5 is held along Y.
  m().elements(1, 3) = 4;
  const int c = ++m().ncons;
  m().consnode[c] = 5;
  m().consdof[c] = 2;
  m().consval[c] = 0;
  saveandopen("collapsed");
  analyse();
  const auto all = lines(report(boxes({post::kReportNodalAverages})));
  const auto rows = [&](const std::string& element, const std::string& node) {
    return std::count_if(all.begin(), all.end(), [&](const std::string& l) {
      std::istringstream in(l);
      std::string e, n;
      return in >> e >> n && e == element && n == node;
    });
  };
  EXPECT_GT(rows("1", "1"), 0);
  EXPECT_EQ(rows("1", "4"), rows("1", "1"));
  EXPECT_EQ(rows("1", "2"), rows("1", "1"));
}

// A result file that the display refuses stops the report, which names
// it: a displacement beyond single precision, nodal forces and element
// stresses cut short. No such report is called complete, and no number of
// a damaged file is printed.
TEST_F(ReportResults, ADamagedResultFileStopsTheReportNamingIt) {
  analyse();
  const auto beyondsingle = [](const std::string& t) {
    const std::size_t first = t.find("\r\n") + 2;  // the first value of node 1
    return t.substr(0, first) + "1E+39" + t.substr(t.find_first_of(",\r", first));
  };
  const auto cut = [](const std::string& t) { return t.substr(0, t.size() / 2); };
  struct Case {
    const char* ext;
    std::function<std::string(const std::string&)> damage;
  };
  const Case cases[] = {{".RVP", beyondsingle}, {".KRT", cut}, {".NSR", cut}, {".LES", cut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    const std::string good = readFile(base() + c.ext);
    writeFile(base() + c.ext, c.damage(good));
    ASSERT_TRUE(model::stampresults(base()));  // damaged as the run wrote it
    post::ReportOutcome o;
    const std::string text = report(allboxes(), &o);
    EXPECT_EQ(o.status, post::ReportOutcome::Status::Incomplete);
    EXPECT_NE(o.reason.find(std::string("The file ") + base() + c.ext), std::string::npos) << o.reason;
    EXPECT_EQ(text.find("Inf"), std::string::npos);
    EXPECT_EQ(text.find("RESULTS NOT AVAILABLE"), std::string::npos);
    writeFile(base() + c.ext, good);
    ASSERT_TRUE(model::stampresults(base()));
  }
  post::ReportOutcome o;
  report(allboxes(), &o);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete) << o.reason;
}

// The head of the element geometry file and the element catalogue are read
// through the model's readers: a damaged one stops the report, which names
// it, instead of printing what it holds.
TEST_F(ReportResults, ADamagedGeometryHeaderOrCatalogueStopsTheReportNamingIt) {
  analyse();
  struct Case {
    std::string file;
    std::string damaged;
    const char* shown;  // a line the damaged file would have printed
  };
  const Case cases[] = {
      {base() + ".DAT", "-6\r\n18\r\n5\r\n", "             NODES= -6 "},
      {(app / "ELTYP.DAT").string(), "2\r\n\"Empty\"\r\n0\r\n\"Beam\"\r\n9\r\n", "1             Beam          9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string good = readFile(c.file);
    writeFile(c.file, c.damaged);
    ASSERT_TRUE(model::stampresults(base()));  // damaged as the run wrote it
    post::ReportOutcome o;
    const auto all = lines(report(allboxes(), &o));
    EXPECT_EQ(o.status, post::ReportOutcome::Status::Incomplete);
    EXPECT_NE(o.reason.find(fs::path(c.file).filename().string()), std::string::npos) << o.reason;
    EXPECT_EQ(std::count(all.begin(), all.end(), c.shown), 0);
    writeFile(c.file, good);
    ASSERT_TRUE(model::stampresults(base()));
  }
  post::ReportOutcome o;
  report(allboxes(), &o);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete) << o.reason;
}

TEST_F(ReportResults, ResultsOfAnEarlierNumberingAreNotReported) {
  // After an edit that renumbered the model, the files beside it belong to
  // the model as it was: the report says there is no analysis.
  analyse();
  model::clearresults(*p);
  const auto all = lines(report(allboxes()));
  EXPECT_EQ(std::count(all.begin(), all.end(), "NO ANALYSIS DONE"), 1);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[all.size() - 3], "NO ANALYSIS PERFORMED");
  EXPECT_EQ(std::count(all.begin(), all.end(), "NO MASS PROPERTIES FOUND"), 1);
}

TEST_F(ReportResults, WritingLeavesTheProgramStateAsItWas) {
  analyse();
  p->current.curcomb = 2;
  p->results.shown.linestress = 1;
  p->results.shown.averaged = 0;
  p->results.shown.global = 1;
  p->results.resultsloaded = true;
  p->selection.selelems[0] = 1;
  p->selection.selelems[1] = 3;
  const auto nodes = m().nodes.data;
  const auto elements = m().elements.data;
  const auto combfactor = m().combfactor.data;
  const auto combtext = m().combtext;

  const fs::path file = models / "frame.rpt";
  writeFile(file, "old report");
  post::ReportOutcome o = post::writereport(*p, allboxes(), file);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::Complete);
  EXPECT_EQ(lines(readFile(file)).back(), "END");

  EXPECT_EQ(p->current.curcomb, 2);
  EXPECT_EQ(p->results.shown.linestress, 1);
  EXPECT_EQ(p->results.shown.averaged, 0);
  EXPECT_EQ(p->results.shown.global, 1);
  EXPECT_FALSE(p->results.resultsloaded);  // the display reads its own combination again
  EXPECT_EQ(p->selection.selelems[0], 1);
  EXPECT_EQ(m().nodes.data, nodes);
  EXPECT_EQ(m().elements.data, elements);
  EXPECT_EQ(m().combfactor.data, combfactor);
  EXPECT_EQ(m().combtext, combtext);

  // A report that cannot be written says so and leaves no file behind.
  const fs::path nowhere = models / "missing folder" / "frame.rpt";
  o = post::writereport(*p, allboxes(), nowhere);
  EXPECT_EQ(o.status, post::ReportOutcome::Status::NotWritten);
  EXPECT_FALSE(o.reason.empty());
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace

namespace {

class ReportMass : public ReportFolder {};

TEST_F(ReportMass, TwoMassesAtPlusMinusAGiveRadiusOfGyrationA) {
  // Two short bars of one group centred at x = -5 and x = +5 (density 2,
  // area 3, length 2): derbin sums each bar's mass 12 at its centre, so the
  // radius of gyration about y and z is 5 and about x 0.
  model::Model& md = m();
  const float xs[4] = {-6, -4, 4, 6};
  md.nodes(0, 0, 0) = 4;
  for (int n = 1; n <= 4; ++n) md.nodes(0, n, 0) = xs[n - 1];
  md.elements(0, 0) = 2;
  for (int e = 1; e <= 2; ++e) {
    md.elements(e, 0) = 1;
    md.elements(e, 1) = 2 * e - 1;
    md.elements(e, 2) = 2 * e;
    md.elemgroup[e] = 1;
  }
  md.groupname[1] = "Bars";
  md.groupprop(1, model::kModulus) = 210000;
  md.groupprop(1, model::kPoisson) = 0.3;
  md.groupprop(1, model::kSpecificMass) = 2;
  md.groupprop(1, model::kThickness) = 3;
  saveandopen("bars");
  analyse("0,1,0,0,0,0,0,0");
  const auto all = lines(report({}));
  auto at = std::find(all.begin(), all.end(), "******************  MASS REPORT *******************");
  ASSERT_LT(at + 8, all.end());
  EXPECT_EQ(at[5], "Bars          2.40E+01      0.00E+00      0.00E+00      0.00E+00      0.00E+00      5.00E+00      5.00E+00      ");
  EXPECT_EQ(at[7], "Total         2.40E+01      0.00E+00      0.00E+00      0.00E+00      0.00E+00      5.00E+00      5.00E+00      ");
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "model/document.h"
#include "model/resize.h"
#include "support/messages.h"

namespace {

using model::Model;
using model::Variant;

using testmessages::Captured;

void declare(Model& m, std::array<Variant, 8> v) { m.modelsize = v; }

TEST(Tables, BoundsFollowTheDeclaration) {
  model::Document d;
  Model& m = d.model;
  declare(m, {Variant(), 3, 4, 5, 6, 7, 8, 2});
  ASSERT_TRUE(model::redimmodel(d));
  EXPECT_EQ(m.nodes.ubound1(), 3);
  EXPECT_EQ(m.nodes.ubound0(), 1);
  EXPECT_EQ(m.nodes.ubound2(), 3);
  EXPECT_EQ(m.elements.ubound0(), 4);
  EXPECT_EQ(m.elements.ubound1(), 4);
  EXPECT_EQ(m.elemgroup.size(), 5u);
  EXPECT_EQ(m.consnode.size(), 6u);
  EXPECT_EQ(m.loadnode.ubound0(), 2);
  EXPECT_EQ(m.loadnode.ubound1(), 5);
  EXPECT_EQ(m.elemloads.ubound1(), 5);
  EXPECT_EQ(m.groupprop.ubound0(), 6);
  EXPECT_EQ(m.groupprop.ubound1(), 12);
  EXPECT_EQ(m.groupmatrix.ubound1(), 6);
  EXPECT_EQ(m.graphics.ubound0(), 7);
  EXPECT_EQ(d.work.edgegrid.ubound0(), 8);
  EXPECT_EQ(d.work.edgegrid.ubound1(), 8);
  EXPECT_EQ(m.combfactor.ubound0(), 2);
  EXPECT_EQ(m.combfactor.ubound1(), 2);
  EXPECT_EQ(d.results.nodalforces.ubound1(), 3);
  EXPECT_EQ(d.results.elemresults.ubound0(), 13);
  EXPECT_EQ(m.patches.ubound0(), 20000);
  EXPECT_EQ(d.selection.selpatches.size(), 20001u);
}

TEST(Tables, RedimEmptiesTheDocumentButKeepsTheDeclaration) {
  model::Document d;
  Model& m = d.model;
  model::setdefaultmodelsize(m);
  ASSERT_TRUE(model::redimmodel(d));
  m.nodes(0, 0, 0) = 2;
  m.nodes(0, 2, 1) = 5.f;
  m.elements(0, 0) = 1;
  d.selection.selnodes[0] = 1;
  m.patches(0, 0, 0) = 3;
  m.patches(20000, 0, 0) = 4;  // the last usable patch
  d.work.dxfsettings(10, 4) = 1.f;
  d.results.nodalforces(4, 5000, 6) = 1;
  m.ncons = 4;
  m.nloads = 2;
  ASSERT_TRUE(model::redimmodel(d));  // same declaration still empties
  EXPECT_EQ(m.nodecount(), 0);
  EXPECT_EQ(m.nodes(0, 2, 1), 0.f);
  EXPECT_EQ(m.slotcount(), 0);
  EXPECT_EQ(d.selection.selnodes[0], 0);
  EXPECT_EQ(m.patchcount(), 0);
  EXPECT_EQ(m.patches(20000, 0, 0), 0);
  EXPECT_EQ(d.work.dxfsettings(10, 4), 0.f);
  EXPECT_EQ(d.results.nodalforces(4, 5000, 6), 0);
  EXPECT_EQ(m.ncons, 0);
  EXPECT_EQ(m.nloads, 0);
  EXPECT_EQ(m.modelsize[model::kNN], Variant(5000));
  // The tables beside the model follow the declaration.
  EXPECT_EQ(d.work.tmpnodes.ubound0(), 5000);
  EXPECT_EQ(d.selection.selelems.size(), 5001u);
  EXPECT_EQ(d.results.elemresults.ubound1(), 5000);
}

TEST(Tables, EntryOfOneOrZeroGivesTheSmallestTables) {
  Model m;
  declare(m, {Variant(), 1, 1, 1, 1, 1, 1, 0});
  ASSERT_TRUE(model::redimmodel(m));
  EXPECT_EQ(m.nodes.ubound1(), 1);
  EXPECT_EQ(m.elements.ubound0(), 1);
  EXPECT_EQ(m.loadnode.ubound0(), 0);
  EXPECT_EQ(m.combfactor.ubound1(), 0);
}

// A declaration that cannot be sized is refused with the sizing message and
// nothing changes: the previous tables keep their bounds and contents.
TEST(Tables, BadDeclarationIsRefusedWithoutAllocating) {
  struct Case {
    const char* what;
    Variant bad;
  };
  const Case cases[] = {
      {"word", Variant("lots")},
      {"fraction", Variant(10.5)},
      {"negative", Variant(-1)},
      {"beyond 32 bits", Variant(3e9)},
      {"beyond memory", Variant(2000000000)},
      {"empty", Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    Captured cap;
    cap.attach(m);
    declare(m, {Variant(), 10, 10, 10, 10, 10, 10, 100});
    ASSERT_TRUE(model::redimmodel(m));
    m.nodes(0, 0, 0) = 7;
    m.modelsize[model::kNN] = c.bad;
    EXPECT_FALSE(model::redimmodel(m));
    ASSERT_EQ(cap.texts.size(), 1u);
    EXPECT_EQ(cap.texts[0], "Out of Memory, Reduce size of declaired model");
    EXPECT_EQ(m.nodes.ubound1(), 10);
    EXPECT_EQ(m.nodecount(), 7);
    EXPECT_EQ(m.sizes().nn, 10);
  }
}

TEST(Tables, QuotedNumberIsAcceptedWhenSizing) {
  Model m;
  declare(m, {Variant(), Variant("12"), 3, 3, 3, 3, 3, 1});
  ASSERT_TRUE(model::redimmodel(m));
  EXPECT_EQ(m.nodes.ubound1(), 12);
}

TEST(Tables, SizeCheckRefusesModelsBeyondTheDeclaration) {
  Model m;
  Captured cap;
  cap.attach(m);
  declare(m, {Variant(), 10, 10, 10, 10, 10, 10, 2});
  ASSERT_TRUE(model::redimmodel(m));
  m.modelbase = "c:/x/frame";
  m.nodes(0, 0, 0) = 10;
  m.groupprop(0, 0) = 11;
  model::checkmodelsize(m, 12, 5);  // a file read with 12 nodes and 5 elements
  EXPECT_TRUE(m.sizeerror);
  ASSERT_EQ(cap.texts.size(), 2u);
  EXPECT_EQ(cap.texts[0],
            "Error: Model to large, Increase number of nodes to 12 on Model Size declairation "
            "form.");
  EXPECT_EQ(cap.texts[1],
            "Error: To much material groups, Increase number of groups to 11 on Model Size "
            "declairation form.");
  EXPECT_EQ(m.modelbase, "");
  EXPECT_EQ(m.nodecount(), 0);
  EXPECT_EQ(m.groupcount(), 0);

  cap.texts.clear();
  m.nodes(0, 0, 0) = 10;
  model::checkmodelsize(m);
  EXPECT_FALSE(m.sizeerror);
  EXPECT_TRUE(cap.texts.empty());
}

// A mark in entry 1 (1, 1 or 1, 1, 1) of a table, and whether the table
// holds it; the bounds a table has now.
template <class T>
T* markentry(std::vector<T>& t) {
  return t.size() > 1 ? &t[1] : nullptr;
}
template <class T>
T* markentry(model::Array2<T>& t) {
  return t.inbounds(1, 1) ? &t(1, 1) : nullptr;
}
template <class T>
T* markentry(model::Array3<T>& t) {
  return t.inbounds(1, 1, 1) ? &t(1, 1, 1) : nullptr;
}
template <class T>
T markvalue() {
  if constexpr (std::is_same_v<T, std::string>)
    return "mark";
  else
    return T(7);
}
template <class Table>
bool mark(Table& t) {
  auto* e = markentry(t);
  if (e) *e = markvalue<std::remove_pointer_t<decltype(e)>>();
  return e != nullptr;
}
template <class Table>
bool marked(Table& t) {
  auto* e = markentry(t);
  return e && *e == markvalue<std::remove_pointer_t<decltype(e)>>();
}
template <class T>
model::TableBounds bounds(const std::vector<T>& t) {
  return {static_cast<int>(t.size()) - 1, 0, 0};
}
template <class T>
model::TableBounds bounds(const model::Array2<T>& t) {
  return {t.ubound0(), t.ubound1(), 0};
}
template <class T>
model::TableBounds bounds(const model::Array3<T>& t) {
  return {t.ubound0(), t.ubound1(), t.ubound2()};
}

// Every table of the model goes through each routine that handles the
// tables as a whole: created with its bounds; set aside whole while another
// model is read, new ones in its place, and given back; kept through a new
// declaration, in tables of the new bounds; created again, empty. A table
// left out of one of them keeps its old bounds or mark, or loses the mark.
TEST(Tables, EveryTableIsCreatedSetAsideAndKeptWithTheRest) {
  const auto eachtable = [](const char* step, auto f) {
    int n = 0;
    model::foreachtable([&](const auto& table) {
      SCOPED_TRACE(std::string(step) + ": table " + std::to_string(++n) + " of kModelTables");
      f(table);
    });
  };
  model::Document d, aside;
  declare(d.model, {Variant(), 3, 4, 5, 6, 7, 8, 2});
  declare(aside.model, d.model.modelsize);
  ASSERT_TRUE(model::redimmodel(d));
  ASSERT_TRUE(model::redimmodel(aside));
  eachtable("created", [&](const auto& table) {
    EXPECT_EQ(bounds(d.model.*table.member), table.bounds(d.model.sizes()));
    EXPECT_TRUE(mark(d.model.*table.member));
  });

  ASSERT_TRUE(model::redimmodel(d, &aside));
  eachtable("set aside", [&](const auto& table) {
    EXPECT_FALSE(marked(d.model.*table.member));
    EXPECT_TRUE(marked(aside.model.*table.member));
  });
  model::swaptables(d, aside);
  eachtable("given back", [&](const auto& table) { EXPECT_TRUE(marked(d.model.*table.member)); });

  ASSERT_TRUE(model::resizemodel(d, {Variant(), 5, 6, 7, 8, 9, 10, 3}));
  ASSERT_EQ(d.model.sizes().nn, 5);
  eachtable("kept", [&](const auto& table) {
    EXPECT_TRUE(marked(d.model.*table.member));
    EXPECT_EQ(bounds(d.model.*table.member), table.bounds(d.model.sizes()));
  });

  ASSERT_TRUE(model::redimmodel(d));
  eachtable("created again", [&](const auto& table) { EXPECT_FALSE(marked(d.model.*table.member)); });
}

}  // namespace

// A copy of a table holds every entry of the original, bit for bit, wherever
// it lies (first and last entry, both sides of a page boundary, a negative
// zero, entries written and then set back to zero), for tables on the heap
// and tables mapped page by page.
TEST(Tables, ACopyHoldsEveryEntryOfTheOriginal) {
  for (int n1 : {7, 70001, 250003}) {
    SCOPED_TRACE(n1);
    model::Array3<float> t;
    t.redim(1, n1 - 1, 3);
    const std::size_t size = t.data.size();
    for (std::size_t i : {std::size_t{0}, size - 1, size / 2, std::size_t{1023}, std::size_t{1024}, size / 3})
      if (i < size) t.data[i] = 1.5f + static_cast<float>(i);
    t.data[size / 5] = -0.0f;
    t.data[size / 7] = 9;
    t.data[size / 7] = 0;
    const model::Array3<float> copy = t;
    model::Array3<float> assigned;
    assigned.redim(2, 2, 2);
    assigned = copy;
    for (const model::Array3<float>* c : {&copy, static_cast<const model::Array3<float>*>(&assigned)}) {
      EXPECT_EQ(c->n0, t.n0);
      EXPECT_EQ(c->n1, t.n1);
      EXPECT_EQ(c->n2, t.n2);
      ASSERT_EQ(c->data.size(), size);
      EXPECT_EQ(std::memcmp(c->data.data(), t.data.data(), size * sizeof(float)), 0);
    }
  }
}

// A table created where one of the same size was given back reads as zero
// everywhere, whatever the one before held (first and last entry, both
// sides of a page boundary), for tables on the heap and tables mapped page
// by page; a table given back and another of its size alive at once never
// share their entries.
TEST(Tables, ANewTableReadsAsZeroWhereAnEarlierOneWasGivenBack) {
  for (int n1 : {7, 300, 70001, 250003}) {
    SCOPED_TRACE(n1);
    for (int round = 0; round < 3; ++round) {
      model::Array3<int> t;
      t.redim(1, n1 - 1, 3);
      const std::size_t size = t.data.size();
      ASSERT_TRUE(std::all_of(t.data.begin(), t.data.end(), [](int v) { return v == 0; }));
      for (std::size_t i : {std::size_t{0}, size - 1, size / 2, std::size_t{1023}, std::size_t{1024}, size / 3})
        if (i < size) t.data[i] = 7 + round;
      model::Array3<int> other;
      other.redim(1, n1 - 1, 3);
      EXPECT_NE(other.data.data(), t.data.data());
      EXPECT_EQ(other.data[size - 1], 0);
      other.data[0] = 1;
      t.redim(1, n1 - 1, 3);  // the storage before is given back
      EXPECT_EQ(t.data[0], 0);
      EXPECT_EQ(other.data[0], 1);
    }
  }
}

// What the foreign-model readers share: a file saved by an editor that puts
// a UTF-8 byte-order mark before the first line.
#include <gtest/gtest.h>

#include <string>

#include "exchange/cosmos.h"
#include "exchange/fixture.h"
#include "exchange/moses.h"

namespace {

using exchange::ExchangeResult;

// The first line carries the mark; its card, record or point must count as
// if it were not there (else node 1 lands elsewhere without a word).
TEST(ForeignReaders, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    exchange::TextReader read;
    std::string text;
    float x, y, z;  // node 1
  } cases[] = {
      // System 1: local x along global y, local y along -x.
      {"COSMOS deck whose first card is the systems", exchange::readinptext,
       bom + exchangetest::text("COORD---    1|0 0 0|0 1 0|-1 0 0||NODE-INP    1|         1 2 3 4 1||"), -3, 2, 4},
      {"COSMOS/M model file", exchange::readmodtext,
       bom + exchangetest::text("N,1,5,6,7|N,2,1,0,0|N,3,1,1,0|E,1,1,2,3,3|"), 5, 6, 7},
      {"MOSES model file", exchange::readmosestext, bom + exchangetest::text("*P1 5 6 7|*P2 1 0 0|BEAM B1 *P1 *P2|"),
       5, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::Document d;
    exchangetest::newmodel(d, {60, 60, 20, 10, 10, 10, 2});
    exchange::resetcoordsys(d.shared);
    const ExchangeResult r = c.read(d, c.text, "bom");
    ASSERT_TRUE(r.ok) << r.message;
    const model::Model& m = d.model;
    ASSERT_GE(m.nodecount(), 1);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 0), c.x);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 1), c.y);
    EXPECT_FLOAT_EQ(m.nodes(0, 1, 2), c.z);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/catalogue.h"
#include "model/modelsize.h"
#include "platform/io/files.h"
#include "support/folders.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;
using model::Model;
using model::Variant;

using testfolders::Folder;
using testmessages::Captured;

const char* const kDefaults = "5000\r\n5000\r\n5000\r\n5000\r\n2000\r\n200\r\n4\r\n";

std::vector<double> declared(const Model& m) {
  std::vector<double> v;
  for (int i = 1; i <= 7; ++i) v.push_back(m.modelsize[i].tonumber().value_or(-99));
  return v;
}

TEST(ModelSize, ReadsSevenFieldsWhateverTheLineLayout) {
  struct Case {
    const char* what;
    const char* content;
    std::vector<double> expect;
  };
  const Case cases[] = {
      {"one per line", "8000\r\n7000\r\n600\r\n50\r\n40\r\n30\r\n9\r\n", {8000, 7000, 600, 50, 40, 30, 9}},
      {"one line", "8000,7000,600,50,40,30,9\r\n", {8000, 7000, 600, 50, 40, 30, 9}},
      {"quoted numbers, trailing data", "\"12\",1,1,1,1,1,0\r\nrest,is,ignored\r\n", {12, 1, 1, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f("msize_ok");
    f.put("decmem.DAT", c.content);
    Model m;
    Captured cap;
    cap.attach(m);
    EXPECT_TRUE(model::readmodelsize(m, f.dir));
    EXPECT_EQ(declared(m), c.expect);
    EXPECT_TRUE(cap.texts.empty());
    EXPECT_EQ(f.get("decmem.DAT"), c.content);  // not written back
  }
}

// Every damaged or missing declaration gives the defaults of the one
// shipped (4 load cases, which open every bundled example), one message
// and the file rewritten with the defaults. Values that could not
// size the tables are refused here too, before anything is allocated.
TEST(ModelSize, FailureGivesDefaultsOneMessageAndRewritesTheFile) {
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
  };
  const Case cases[] = {
      {"missing file", nullptr},
      {"six lines", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
      {"empty fourth line", "1\r\n2\r\n3\r\n\r\n5\r\n6\r\n7\r\n"},
      {"two commas", "1,2,,4,5,6,7\r\n"},
      {"a word", "1\r\n2\r\nmany\r\n4\r\n5\r\n6\r\n7\r\n"},
      {"a fraction", "1\r\n2.5\r\n3\r\n4\r\n5\r\n6\r\n7\r\n"},
      {"negative", "1\r\n2\r\n3\r\n-4\r\n5\r\n6\r\n7\r\n"},
      {"too large", "2000000000,2000000000,1,1,1,1,1000\r\n"},
      {"beyond 32 bits", "1e12,1,1,1,1,1,1\r\n"},
      {"unclosed quote", "\"5000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f("msize_bad");
    if (c.content) f.put("decmem.DAT", c.content);
    Model m;
    Captured cap;
    cap.attach(m);
    model::FileStatus rewrite;
    EXPECT_FALSE(model::readmodelsize(m, f.dir, &rewrite));
    EXPECT_TRUE(rewrite.ok()) << rewrite.message;
    EXPECT_EQ(declared(m), (std::vector<double>{5000, 5000, 5000, 5000, 2000, 200, 4}));
    ASSERT_EQ(cap.texts.size(), 1u);
    EXPECT_EQ(cap.texts[0],
              "Error reading Model size. Set your default model size!!  Use [File,Model size..] "
              "from the main menu");
    EXPECT_EQ(f.get("decmem.DAT"), kDefaults);
    EXPECT_TRUE(model::redimmodel(m));
  }
}

TEST(ModelSize, WriterReplacesTheFileAndReportsAFailure) {
  Folder f("msize_write");
  Model m;
  model::setdefaultmodelsize(m);
  m.modelsize[model::kNN] = Variant(8000);
  ASSERT_TRUE(model::writemodelsize(m, f.dir).ok());
  EXPECT_EQ(f.get("decmem.DAT"), "8000\r\n5000\r\n5000\r\n5000\r\n2000\r\n200\r\n4\r\n");
  Model again;
  EXPECT_TRUE(model::readmodelsize(again, f.dir));
  EXPECT_EQ(declared(again)[0], 8000);

  model::FileStatus s = model::writemodelsize(m, f.dir / "no such folder");
  EXPECT_EQ(s.code, model::FileStatus::Code::WriteFailed);
  EXPECT_NE(s.message.find("decmem.DAT"), std::string::npos);
}

TEST(ModelSize, ShippedDeclarationIsReadAsItStands) {
  Model m;
  Captured cap;
  cap.attach(m);
  EXPECT_TRUE(model::readmodelsize(m, FEA_DATA_DIR));
  EXPECT_EQ(declared(m), (std::vector<double>{5000, 5000, 5000, 5000, 2000, 200, 4}));
  EXPECT_TRUE(cap.texts.empty());
}

TEST(Catalogue, MalformedOrMissingFilesAreErrors) {
  struct Case {
    const char* what;
    const char* content;
    model::FileStatus::Code code;
  };
  const Case cases[] = {
      {"missing", nullptr, model::FileStatus::Code::Missing},
      {"too many entries", "42\r\n", model::FileStatus::Code::Malformed},
      {"node count 5", "2\r\n\"a\",0\r\n\"b\",5\r\n", model::FileStatus::Code::Malformed},
      {"cut short", "3\r\n\"a\",0\r\n\"b\",2\r\n", model::FileStatus::Code::Malformed},
      {"word for a count", "2\r\n\"a\",zero\r\n", model::FileStatus::Code::Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f("catalogue");
    if (c.content) f.put("ELTYP.DAT", c.content);
    Model m;
    model::FileStatus s = model::readeltyp(m, f.dir);
    EXPECT_EQ(s.code, c.code);
    EXPECT_NE(s.message.find("ELTYP.DAT"), std::string::npos) << s.message;
  }
  // A description file with another count changes the highest type code.
  Folder f("eldes");
  f.put("eldes.dat", "2\r\n\"first\"\r\n\"second\"\r\n");
  Model m;
  ASSERT_TRUE(model::readeldes(m, f.dir).ok());
  EXPECT_EQ(m.neltypes, 1);
  EXPECT_EQ(m.eltypedesc[1], "second");
}

}  // namespace

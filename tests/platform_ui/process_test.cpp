#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/ui/program.h"
#include "platform/ui/waitcursor.h"
#include <QApplication>

using namespace pui;

namespace {

// Arguments reach the program as they are: nothing in them is interpreted.
TEST(StartProgram, ArgumentsAreNotInterpreted) {
  QTemporaryDir dir;
  const QString src = dir.filePath("a.txt");
  {
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  const QString odd = "b; touch injected $(echo x) `x`.txt";
  const auto pid = startProgram("/bin/cp", {"a.txt", odd}, dir.path());
  ASSERT_TRUE(pid.has_value());
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(dir.filePath(odd)) && t.elapsed() < 5000) QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(dir.filePath(odd)));
  EXPECT_FALSE(QFile::exists(dir.filePath("injected")));
}

TEST(StartProgram, MissingProgramIsReported) {
  EXPECT_FALSE(startProgram("/nonexistent/derbin", {}).has_value());
  EXPECT_FALSE(programRunning(0));
}

TEST(WaitCursor, RestoredOnEveryWayOut) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  try {
    WaitCursor outer;
    {
      WaitCursor inner;
      EXPECT_EQ(waitCursorDepth(), 2);
    }
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(waitCursorDepth(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace

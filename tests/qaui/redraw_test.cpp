// A redraw of an unchanged model draws the same picture every time, and a
// view command taken back gives back the picture it replaced: no drawer
// leaves a pen, fill or colour behind that changes the next redraw.
#include <QCoreApplication>

#include "editing/selection.h"
#include "qaui/fixture.h"
#include "shell/commands.h"
#include "shell/menus.h"

namespace qaui {
namespace {

// Pixels that differ between two pictures of one size.
int differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

class RedrawWalk : public Walk {
 protected:
  QImage redrawn() {
    w->menus->commands->invoke("view.redraw");
    QCoreApplication::processEvents();
    return view1();
  }
  void run(const QStringList& ids) {
    for (const QString& id : ids) w->menus->commands->invoke(id);
    QCoreApplication::processEvents();
  }
};

// The plate, whose boundary nodes carry both constraints and the division
// nodes of its construction lines, analysed, with its first element and
// that element's nodes selected.
TEST_F(RedrawWalk, SamePictureAtEveryRedrawAndAfterACommandTakenBack) {
  w->resize(1000, 800);
  openexample("plate");
  analyse();
  ASSERT_EQ(w->analysemenu->launch.exitstatus(), 0);
  editing::appendelem(p->selection, 1);
  editing::selnodesofelems(p->selection, p->model);
  const QImage first = redrawn();
  EXPECT_EQ(differing(first, redrawn()), 0);
  EXPECT_EQ(differing(first, redrawn()), 0);

  // Each command list ends where it began.
  const QStringList trips[] = {
      {"nodelabels.numbers", "nodelabels.off"},
      {"elemlabels.number", "elemlabels.off"},
      {"elemlabels.colorcode", "elemlabels.off"},
      {"view.hiddenline", "view.hiddenline"},
      {"view.patches", "view.patches"},
      {"viewloads.off", "viewloads.all"},
      {"settings.localaxis", "settings.localaxis"},
      {"settings.endreleases", "settings.endreleases"},
      {"settings.globalaxis", "settings.globalaxis"},
      {"post.deformed", "post.deformed"},
      {"post.contour", "post.contour"},
      {"post.contour", "view.hiddenline", "post.contour", "view.hiddenline"},
      {"post.elemstress", "post.elemstress"},
  };
  for (const QStringList& trip : trips) {
    SCOPED_TRACE(trip.join(", ").toStdString());
    for (const QString& id : trip) {
      // every picture on the way is drawn twice alike
      run({id});
      const QImage once = redrawn();
      EXPECT_EQ(differing(once, redrawn()), 0) << id.toStdString();
    }
    EXPECT_EQ(differing(first, redrawn()), 0);
  }
  EXPECT_TRUE(q.asked.empty()) << asked();
}

}  // namespace
}  // namespace qaui

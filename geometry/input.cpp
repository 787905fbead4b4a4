/*
 * Enters graphic entities point by point. `modeof` maps the input mode to an entity kind and a
 * point count, and `graphicsinput` writes each point into the first slot after the counted
 * entities. The count at (0,0,0) is raised only when an entity's last point arrives. The next slot
 * is then seeded with that entity's point 2, so input goes on as a chain. `inputprompt` keeps the
 * status line in step with the point count.
 */
#include "geometry/input.h"

namespace geometry {

const char* const kGraphicsFull =
    "Increase number of graphics on Model declaration form. Do: [File,modelsize..]";
const char* const kPointOutOfRange = "Point not added: a coordinate is too large for the model";

namespace {

struct Mode {
  int kind = 0;
  int points = 0;
};

// The entity kind of the input mode and its point count.
Mode modeof(const model::InputState& sh) {
  switch (sh.mode) {
    case model::Mode::AddLines: return {kLine, 2};
    case model::Mode::AddArcs: return {kCurve, 3};
    case model::Mode::AddCircles: return {kArc, 3};
    // Kind 0 makes `graphicsinput` return NoMode before it touches the table or the prompt.
    default: return {};
  }
}

}  // namespace

void inputprompt(model::InputState& sh) {
  const char* object = nullptr;
  const char* hint = nullptr;
  auto set = [&](int npicked, const char* o, const char* h) {
    if (sh.npicked == npicked) {
      object = o;
      hint = h;
    }
  };
  if (sh.mode == model::Mode::AddLines) {
    set(0, "First point", "<ESC> to stop");
    set(1, "Next point", "<ESC> to stop, <Enter> to restart");
  }
  if (sh.mode == model::Mode::AddArcs) {
    set(0, "Start point", "<ESC> to stop");
    set(1, "End point", "<ESC> to stop, <Enter> to restart");
    // At the third point of an arc only the object changes, because no row matches a count of 2
    // and so the hint set for the previous point stays.
    if (sh.npicked == 2) object = "Point";
  }
  if (sh.mode == model::Mode::AddCircles) {
    set(0, "Start point", "<ESC> to stop");
    set(1, "End point", "<ESC> to stop");
    set(2, "Point on Circle", "<ESC> to stop, <Enter> to restart");
  }
  // A count that no row matches leaves the prompt part as it was.
  if (object) sh.promptobject = object;
  if (hint) sh.prompthint = hint;
}

InputStep graphicsinput(model::Model& m, model::InputState& sh, const InputHooks& hooks, int button) {
  const Mode md = modeof(sh);
  if (!md.kind) return InputStep::NoMode;
  if (button == 1 && hooks.place) hooks.place();

  if (button == 2) {
    // With no point picked, the right button ends the mode. Otherwise it forgets the last point:
    // in AddCircles, for example, npicked goes from 2 to 1 and the prompt asks for the end point
    // again.
    if (sh.npicked <= 0) {
      if (hooks.addready) hooks.addready();
      return InputStep::Ended;
    }
    --sh.npicked;
    inputprompt(sh);
    return InputStep::SteppedBack;
  }

  EntityTable& gr = m.graphics;
  const int n = entitycount(gr) + 1;
  // An empty table, or a free slot beyond the table's bound, refuses the point before anything is
  // written.
  if (gr.data.empty() || n > gr.ubound0()) {
    if (hooks.say) hooks.say(kGraphicsFull);
    return InputStep::Refused;
  }
  const Point ref{sh.refx, sh.refy, sh.refz};
  if (!storable(ref)) {
    if (hooks.say) hooks.say(kPointOutOfRange);
    return InputStep::Refused;
  }
  if (hooks.markpoint) hooks.markpoint(ref);
  gr(n, 0, 0) = static_cast<float>(md.kind);
  // Point 3 is reset before the picked point is written, so a two-point entity keeps nothing from
  // an earlier use of the slot.
  setentitypoint(gr, n, 3, {});
  if (sh.npicked < 0) sh.npicked = 0;
  if (sh.npicked < md.points) ++sh.npicked;
  setentitypoint(gr, n, sh.npicked, ref);
  gr(n, 0, 1) = 1;
  gr(n, 0, 2) = 1;
  gr(n, 0, 3) = 0;
  InputStep step = InputStep::Added;
  if (sh.npicked == md.points) {
    gr(0, 0, 0) = static_cast<float>(n);
    // The count goes back to 1, not 0, because the next slot already holds its first point, the
    // end point just completed.
    sh.npicked = 1;
    if (hooks.showentity) hooks.showentity(n);
    // The next entity starts where this one ended.
    if (n + 1 <= gr.ubound0()) {
      setentitypoint(gr, n + 1, 1, entitypoint(gr, n, 2));
      gr(n + 1, 0, 1) = 1;
      gr(n + 1, 0, 2) = 1;
      gr(n + 1, 0, 3) = 0;
    }
    sh.promptobject = "Next point";
    step = InputStep::Completed;
  }
  inputprompt(sh);
  return step;
}

}  // namespace geometry

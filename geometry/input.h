#pragma once
// Interactive input of graphic entities: while one of the input modes runs
// (`Mode::AddLines`: lines of 2 points; `AddArcs`: curves of 3 points, start, end
// and control point; `AddCircles`: arcs of 3 points, start, end and a point
// on the circle), every event adds one point to the entity being entered,
// steps one point back, or ends the mode. Entities are entered as a chain:
// the end point of a finished entity is the first point of the next.
//
// The entity in progress is built in the first free slot (entity count +
// 1); the count is raised only when it is complete, so an unfinished entity
// is never counted, drawn, saved or meshed.
#include <functional>

#include "model/entities.h"
#include "model/model.h"
#include "model/startup.h"

namespace geometry {

// What the input asks of the main window and the views.
struct InputHooks {
  // Step 1 of a left click: replaces the reference point (`refx`, `refy`,
  // `refz`, the clicked point) by the point the click means: while
  // snapping is on the nearest node or graphic point within the snap
  // distance of the picks; with snapping off, in a view that is not a plane
  // view, the node whose picture is clicked or a point in the plane of the
  // view through the node beside it. Else it leaves it.
  std::function<void()> place;
  // Marks the point just given (model coordinates) in every view, and shows
  // it in the coordinate fields.
  std::function<void(Point p)> markpoint;
  // Draws the entity just completed with its division nodes.
  std::function<void(int g)> showentity;
  // Back to the idle mode (clears the modes, sets the idle prompt).
  std::function<void()> addready;
  // A message for the user (the entity table is full).
  std::function<void(const std::string&)> say;
};

enum class InputStep {
  Added,      // a point was added to the entity in progress
  Completed,  // the point completed an entity
  SteppedBack,
  Ended,      // the mode ended
  Refused,    // no free slot for the entity: the point was not taken
  NoMode,     // no input mode runs
};

// Buttons: 1 left, 2 right (Enter and Esc arrive as 2), 4 middle, 0 a point
// typed on the command line ("dx=", "ax="). The point added is the
// reference point of `sh`; the prompt parts `promptobject` and
// `prompthint` follow the mode and the point count `npicked`.
InputStep graphicsinput(model::Model& m, model::InputState& sh, const InputHooks& hooks, int button);

// Object and hint of the status line for the mode and point count.
void inputprompt(model::InputState& sh);

// The message when the entity table has no free slot.
extern const char* const kGraphicsFull;
// The message when a typed point lies beyond what a coordinate holds.
extern const char* const kPointOutOfRange;

}  // namespace geometry

#pragma once
// The rules of the dialog "Edit graphic Elements": it shows the division
// nodes, the spaces between them, the distribution factor and the length
// of a line or the radius of an arc of the selected graphic entities, and
// stores every value typed at once, redrawing the entity's division nodes.
// With several entities selected, the entity list offers "Selection" (all
// of them; fields that differ show "Various" and a value typed goes to
// every one) or one entity number.
//
// The fields are texts, as the dialog shows them; the dialog copies them to
// and from its controls. Nothing here uses Qt.
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"

namespace geometry {

struct EntityEdit {
  explicit EntityEdit(model::Document& d) : m(d.model), sel(d.selection), work(d.work) {}

  model::Model& m;
  model::Selection& sel;    // the selected entities in `selgraphics`
  model::WorkTables& work;  // `edgework` bounds the divisions of an edge

  // Drawing around a change of entity g: erase its division nodes in the
  // active view before, show the selection and g's nodes after. `erasesel`
  // erases every selected entity (before a length or radius changes).
  std::function<void(int g)> erasenodes;
  std::function<void(int g)> show;
  std::function<void()> erasesel;
  // A refusal for the user (an arc whose points lie on one line).
  std::function<void(const std::string&)> say;

  // ---- the fields ----
  std::string id = "None";           // "Element ID  ="
  std::string type = "None";         // "Element Type =": "Line", "Arc", "Circle", "Various"
  std::string sizelabel = "Radius =";
  std::string size = "None";         // length or radius
  bool sizeshown = false;
  std::string nodes = "None";        // "Nodes  ="
  std::string spaces = "None";       // "Spaces ="
  std::string factor = "None";       // "Distribution factor ="
  // The entity list (several entities selected): "Selection", then the numbers.
  bool listshown = false;
  std::vector<std::string> list;
  std::string listtext = "None";

  int shown = 0;         // the entity the fields show (`pickentity`)
  double glength = 0;    // length of the shown line
  double arcradius = 0;  // radius of the shown arc

  // Opening: the first selected entity, and with several the list and the
  // comparison with the others.
  void load();
  // The fields of the shown entity.
  void putprop();
  // "Various" where another selected entity differs from the fields.
  void putpropsel();
  // An entry of the entity list chosen: "Selection" or an entity number.
  void choose(const std::string& entry);

  // A key released in a field: the field's text is stored.
  void nodestyped();
  void spacestyped();
  void factortyped();
  void sizetyped();
  enum class Field { Nodes, Spaces, Factor, Size };
  // A field left with a text that is not a number gets a usable text back;
  // nothing is stored. The length or radius field left with a number shows
  // what the entities hold (the radius used); a radius of 0 is stored as
  // any radius below half the chord is, raised to half the chord.
  void leave(Field f);

  // Sets the length of the line of selection entry k to `glength`, moving
  // the end at which it was picked.
  void dline(int k);

  // The largest number of spaces an entity may get: the nodes of one patch
  // edge, less one.
  int maxspaces() const;

 private:
  // Stores a typed length or radius: the radius of every arc (and curve)
  // of the selection when the list shows "Selection", else the radius of
  // the shown arc or, with `lines`, the length of the shown line.
  void storesize(double value, bool lines);
  std::vector<int> concerned() const;
  int selcount() const;
};

}  // namespace geometry

#include "shell/menurules.h"

#include "model/document.h"

namespace shell {

SelectClick selectclick(const SelectMarks& marks, int k, bool snap, bool pasted) {
  SelectClick r;
  r.marks = marks;
  r.snap = snap;
  if (pasted || k < SelNodes || k > SelSnap) {
    r.ignored = pasted;
    return r;
  }
  SelectMarks& m = r.marks;
  const bool alone = m[SelElements] || m[SelPatches] || m[SelForces];
  if (k == SelNodes && m[SelElements]) r.escape = true;
  m[k] = !m[k];
  if (k == SelNodes || k == SelGraphics) {
    if (alone) r.escape = true;
    m[SelElements] = m[SelPatches] = m[SelForces] = false;
  } else {
    if (m[SelNodes] || m[SelGraphics]) r.escape = true;
    for (int i = SelNodes; i <= SelGraphics; ++i)
      if (i != k) m[i] = false;
  }
  bool any = false;
  for (int i = SelNodes; i <= SelGraphics; ++i) any = any || m[i];
  if (!any) m[SelNodes] = true;
  if (k == SelSnap) r.snap = !snap;
  m[SelSnap] = r.snap;
  return r;
}

SelectMarks nodesandgraphics(SelectMarks marks) {
  marks[SelNodes] = marks[SelGraphics] = true;
  marks[SelElements] = marks[SelPatches] = marks[SelForces] = false;
  return marks;
}

Popup popupchoice(const model::InputState& s, bool selected) {
  // A dialog waiting for picks (the mesh generator's edges, the elements of
  // a view or of the post-processing set) takes the press whatever is
  // selected: what was picked for it is the selection.
  if (model::dialogpick(s)) return Popup::MeshPick;
  if (s.mode != model::Mode::AddElement && selected) return model::adding(s) ? Popup::AddSelect : Popup::Edit;
  return Popup::AddSelect;
}

std::vector<ModifyStep> modifysteps(const SelectMarks& marks, const model::Selection& sel) {
  std::vector<ModifyStep> steps;
  if (marks[SelNodes] && !marks[SelGraphics]) steps.push_back(ModifyStep::NodeMessage);
  if (marks[SelElements])
    steps.push_back(model::listcount(sel.selelems) == 0 ? ModifyStep::NoElements : ModifyStep::ElementsDialog);
  if (marks[SelGraphics])
    steps.push_back(model::listcount(sel.selgraphics) == 0 ? ModifyStep::NoGraphics : ModifyStep::GraphicsDialog);
  if (marks[SelPatches] && model::listcount(sel.selpatches) == 0) steps.push_back(ModifyStep::NoPatches);
  return steps;
}

const char* modifymessage(ModifyStep step) {
  switch (step) {
    case ModifyStep::NodeMessage: return "Node properties can not be modified.";
    case ModifyStep::NoElements: return "Please, select elements before choosing this option.";
    case ModifyStep::NoGraphics: return "Please, select graphics before choosing this option.";
    case ModifyStep::NoPatches: return "Please, select patche(s) before choosing this option.";
    case ModifyStep::ElementsDialog:
    case ModifyStep::GraphicsDialog: break;
  }
  return nullptr;
}

}  // namespace shell

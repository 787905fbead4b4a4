#include "editing/editcommands.h"

#include <QString>

#include "editing/add.h"
#include "editing/checklists.h"
#include "editing/delete.h"
#include "editing/joincheck.h"
#include "editing/merge.h"
#include "editing/refine.h"
#include "editing/selection.h"
#include "editing/undo.h"
#include "model/undo.h"
#include "platform/ui/questions.h"
#include "platform/ui/waitcursor.h"
#include "views/elements.h"
#include "views/viewstate.h"

namespace editing {

const char* const kLoadsFull =
    "Increase number of constraints and loads on Model declaration form. Do: [File,modelsize..]";
const char* const kNodesStayed = "Node(s) attached to element are not deleted";
const char* const kRefineQuestion = "This will refine all selected Elements, Continue?";
const char* const kNothingToUndo = "Nothing to undo.";

EditCommands::EditCommands(model::Document& d, views::ViewState& views, model::MenuMarks& menus,
                           PickState& picks)
    : d_(d), views_(views), menus_(menus), picks_(picks) {}

void EditCommands::say(const std::string& text) { pui::msgbox(QString::fromStdString(text)); }

void EditCommands::drawselection(int color, bool nodes, bool elements, bool graphics,
                                 bool patches) {
  const int entry = views_.curcolor;
  views_.curcolor = color;
  if (patches && views_.hooks.drawselpatches) views_.hooks.drawselpatches();
  if (elements) views::drawselelements(views_);
  if (nodes) views::drawselnodes(views_);
  if (graphics) {
    if (views_.hooks.drawselgraphics) views_.hooks.drawselgraphics();
    if (views_.hooks.drawselpoints) views_.hooks.drawselpoints();
  }
  views_.curcolor = entry;
}

void EditCommands::redrawafteredit() {
  // Results on show are taken away by the redraw whatever the option says.
  if ((d_.options.redraw[0] || views::resultsonshow(views_)) && hooks.redrawall) hooks.redrawall();
}

void EditCommands::recordmove(bool& snapon) {
  saveundo(d_, snapon);
  if (hooks.setundo) hooks.setundo(true);
}

void EditCommands::undo() {
  pui::WaitCursor wait;
  const model::Colors& c = d_.colors;
  bool moved = false;
  const UndoResult r = undomove(d_, [&](bool restored) {
    drawselection(restored ? c.colmesh : c.colview, true, true, false, false);
    moved = moved || restored;
  });
  if (r == UndoResult::Nothing) {
    // The selection and the running move stay as they are.
    say(kNothingToUndo);
    if (hooks.setundo) hooks.setundo(false);
    return;
  }
  // Drawing the elements in the view colour does not wipe them (any colour
  // but the selection's draws them in their own), so the lines of the old
  // position would stay: the whole picture is drawn again.
  if (moved && hooks.redrawall) hooks.redrawall();
  if (hooks.setundo) hooks.setundo(false);
  if (hooks.endmove) hooks.endmove();
  if (hooks.clearcoordinates) hooks.clearcoordinates();
}

void EditCommands::copy() {
  const SelectKinds k = selectkinds(menus_);
  copyselected(d_, k);
  const model::Colors& c = d_.colors;
  // The highlight goes; the selection stays.
  if (k.nodes || k.elements) {
    drawselection(c.colnodes, true, false, false, false);
    drawselection(c.colmesh, false, true, false, false);
  }
  if (k.graphics) drawselection(c.colgraphics, false, false, true, false);
}

void EditCommands::remove() {
  pui::WaitCursor wait;
  const SelectKinds k = selectkinds(menus_);
  const model::Colors& c = d_.colors;
  DeleteDraw draw;
  draw.erasepatches = [&] { drawselection(c.colview, false, false, false, true); };
  draw.eraseelements = [&] {
    // The redraw after the delete marks where they were: an element whose
    // edges its neighbours share would leave the wireframe as it was.
    if (d_.options.redraw[0]) views::notedeleted(views_);
    drawselection(c.colview, false, true, false, false);
  };
  draw.unmarknodes = [&] { drawselection(c.colnodes, true, false, false, false); };
  draw.erasenodes = [&] { drawselection(c.colview, true, false, false, false); };
  draw.erasegraphics = [&] { drawselection(c.colview, false, false, true, false); };
  const DeleteResult r = deleteselected(d_, k, draw);
  // A delete that renumbers takes the undo of the last move with it; Undo
  // is offered only while there is something to undo.
  if (hooks.setundo) hooks.setundo(model::canundo(d_));
  if (r.nodesstayed) say(kNodesStayed);
  if (r.patchesremoved > 0 && hooks.status) hooks.status(patchesremovedtext(r.patchesremoved));
  redrawafteredit();
}

void EditCommands::cut() {
  copy();
  remove();
}

void EditCommands::paste() {
  pui::WaitCursor wait;
  const model::Colors& c = d_.colors;
  const model::WorkTables& w = d_.work;
  if (w.tmpnodes(0, 0) <= 0 && w.tmpelements(0, 0) <= 0 && w.tmpgraphics(0, 0, 0) <= 0) return;
  drawselection(c.colnodes, true, false, false, false);
  drawselection(c.colmesh, false, true, false, false);
  drawselection(c.colgraphics, false, false, true, false);
  const PasteResult r = pasteselected(d_, picks_, &menus_);
  if (r == PasteResult::Full) say(kModelFullMessage);
  if (r != PasteResult::Pasted) return;
  if (hooks.labelselect) hooks.labelselect();
  // Results on show belong to the model without the pasted items.
  if (views::resultsonshow(views_) && hooks.redrawall) hooks.redrawall();
  drawselection(c.colselection, true, true, true, false);
}

void EditCommands::refine() {
  if (pui::msgbox(kRefineQuestion, pui::Buttons::YesNo, pui::Icon::Question) != pui::Answer::Yes)
    return;
  pui::WaitCursor wait;
  switch (refineelements(d_)) {
    case RefineResult::Full: say(kModelFullMessage); return;
    case RefineResult::LoadsFull: say(kLoadsFull); return;
    case RefineResult::Nothing: return;
    case RefineResult::Refined: break;
  }
  if (hooks.setundo) hooks.setundo(false);  // the refine took the undo away
  if (hooks.redrawall) hooks.redrawall();
}

int EditCommands::merge() {
  pui::WaitCursor wait;
  int merged = 0;
  if (nodecount(d_.selection) > 0) merged = findmergenodes(d_, d_.options.mergetol);
  if (merged > 0 && hooks.setundo) hooks.setundo(false);  // the move named other nodes
  if (elemcount(d_.selection) > 0 && selectkinds(menus_).elements) mergeelements(d_);
  return merged;
}

bool EditCommands::checkjoins() {
  JoinCheck c;
  {
    pui::WaitCursor wait;
    c = editing::checkjoins(d_.model);
  }
  const std::string report = joinreport(c);
  if (report.empty()) return true;
  // What the user let pass once is not asked again while it stays as it was.
  const std::string key = d_.model.modelbase + '\n' + report;
  if (key == passedjoins_) return true;
  const QString before = QString::fromStdString(report);
  auto analyseasitis = [&](const QString& text) {
    if (pui::msgbox(text, pui::Buttons::YesNo, pui::Icon::Question) != pui::Answer::Yes) return false;
    passedjoins_ = key;
    return true;
  };
  // So many pairs are more likely a model the check misreads than one to
  // merge blind.
  if (!c.pairs.empty() && !c.mergeable())
    return analyseasitis(before + "\n\nSo many pairs are not merged at one click: look the model over in the views. "
                                  "Analyse the model as it is?");
  if (c.pairs.empty() && c.doubled.empty()) return analyseasitis(before + "\n\nAnalyse the model as it is?");

  const char* mend = c.pairs.empty()         ? "Keep each doubled element once"
                     : c.doubled.empty()     ? "Merge the nodes of each pair"
                                             : "Merge the nodes of each pair and keep each doubled element once";
  const pui::Answer a =
      pui::msgbox(before + "\n\n" + mend + " (Yes), analyse the model as it is (No), or go back to the model (Cancel)?",
                  pui::Buttons::YesNoCancel, pui::Icon::Question);
  if (a == pui::Answer::No) {
    passedjoins_ = key;
    return true;
  }
  if (a != pui::Answer::Yes) return false;
  // One step that Edit > "Undo" takes back, also after the analysis has
  // saved the merged model.
  JoinMerge r;
  {
    pui::WaitCursor wait;
    model::recordtables(d_, "merge");
    r = mergejoins(d_, c, picks_.made);
  }
  if (r.nodes == 0 && r.elements == 0) {
    model::clearundo(d_);
    return true;
  }
  model::stampundo(d_);
  d_.model.modelchanged = 1;
  // The last pick may name a node the merge took away or renumbered.
  picks_.picknode = picks_.pickelem = 0;
  if (hooks.clearcoordinates) hooks.clearcoordinates();
  if (hooks.setundo) hooks.setundo(true);
  if (hooks.redrawall) hooks.redrawall();
  std::string done;
  if (r.nodes > 0) done = std::to_string(r.nodes) + (r.nodes == 1 ? " node" : " nodes") + " merged";
  if (r.elements > 0)
    done += (done.empty() ? "" : ", ") + std::to_string(r.elements) + (r.elements == 1 ? " element" : " elements") +
            " on the same nodes as another removed";
  if (hooks.status) hooks.status(done);
  // What the merge left open is said with it: a joint is never joined in
  // part without a word.
  std::string left;
  {
    pui::WaitCursor wait;
    left = joinreport(editing::checkjoins(d_.model));
  }
  if (!left.empty()) left = "\n\nThe look-over still finds in the merged model:\n\n" + left;
  // The merged model is seen before anything is saved over the files.
  return pui::msgbox(QString::fromStdString(done + ": the views show the merged model, and Edit > Undo brings back "
                                                   "the model as it was." +
                                            left + "\n\nAnalyse the merged model now?"),
                     pui::Buttons::YesNo, pui::Icon::Question) == pui::Answer::Yes;
}

void EditCommands::reportmergenodes() {
  const std::string base = d_.model.modelbase;
  std::string message;
  {
    pui::WaitCursor wait;
    const std::string list = coincidentlist(d_.model, d_.options.mergetol);
    message = writechecklist(base, coincidentfile(base), list);
    if (message.empty()) message = coincidentwritten(coincidentfile(base), list, d_.options.mergetol);
  }
  say(message);
}

void EditCommands::reportdupelements() {
  const std::string base = d_.model.modelbase;
  std::string message;
  {
    pui::WaitCursor wait;
    message = writechecklist(base, numberingfile(base), numberinglist(d_.model));
    if (message.empty()) message = numberingwritten(numberingfile(base));
  }
  say(message);
}

}  // namespace editing

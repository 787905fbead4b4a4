#include "views/layers.h"

namespace views {

LayerList layerorder(const LayerMarks& m, int v, bool allelements) {
  LayerList out;
  const bool contourhere = v == 1 && m.contour;
  if (contourhere) out.add(Layer::Contour);
  if (m.graphics) out.add(Layer::GraphicNodes);
  if (m.nodes && allelements && !m.hiddenline) out.add(Layer::Nodes);
  if (m.elements && !contourhere) out.add(m.hiddenline ? Layer::HiddenLine : Layer::Mesh);
  out.add(Layer::Triad);
  if (m.graphics) out.add(Layer::Graphics);
  if (m.patches) out.add(Layer::Patches);
  if (!m.loadsoff) out.add(Layer::Loads);
  if (m.constrains) out.add(Layer::Constraints);
  if ((m.deformed || m.modeshape) && !contourhere)
    out.add(m.hiddenline ? Layer::DeformedHidden : Layer::DeformedMesh);
  if (m.elemstress) out.add(Layer::ElementStress);
  if (m.localaxis && !m.hiddenline) out.add(Layer::LocalAxes);
  if (m.endreleases && !m.hiddenline) out.add(Layer::EndReleases);
  out.add(Layer::SelectedPatches);
  out.add(Layer::SelectedElements);
  out.add(Layer::SelectedNodes);
  out.add(Layer::SelectedGraphics);
  out.add(Layer::SelectedPoints);
  return out;
}

const char* layername(Layer l) {
  switch (l) {
    case Layer::Contour: return "contour";
    case Layer::GraphicNodes: return "graphicnodes";
    case Layer::Nodes: return "nodes";
    case Layer::Mesh: return "mesh";
    case Layer::HiddenLine: return "hiddenline";
    case Layer::Triad: return "triad";
    case Layer::Graphics: return "graphics";
    case Layer::Patches: return "patches";
    case Layer::Loads: return "loads";
    case Layer::Constraints: return "constraints";
    case Layer::DeformedMesh: return "deformedmesh";
    case Layer::DeformedHidden: return "deformedhidden";
    case Layer::ElementStress: return "elementstress";
    case Layer::LocalAxes: return "localaxes";
    case Layer::EndReleases: return "endreleases";
    case Layer::SelectedPatches: return "selpatches";
    case Layer::SelectedElements: return "selelements";
    case Layer::SelectedNodes: return "selnodes";
    case Layer::SelectedGraphics: return "selgraphics";
    case Layer::SelectedPoints: return "selpoints";
  }
  return "";
}

}  // namespace views

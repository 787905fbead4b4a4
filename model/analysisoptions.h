#pragma once
// The analysis options: what a run of the solver does, as the "Analysis
// Options" dialog of both programs shows them. The main program holds them
// once, with the model (Model::analysis); the control file carries them to
// the solver.

namespace model {

// Each switch is 0 or 1.
struct AnalysisOptions {
  int eigen = 0;       // "Solve Eigen Modes and frequencies"
  int mass = 1;        // "Generate element mass matrix"
  int renumber = 1;    // "Renumber model Nodes" (also before a save)
  int stiff = 1;       // "Compile Stiffness Matrix"
  int solve = 1;       // "Solve Displacements and Reaction forces"
  int linestress = 1;  // "Calculate Line Element stresses"
  int festress = 1;    // "Calculate Finite Element stresses"
  int clearmem = 1;    // "Clear memory before analysis"
  bool analysis2d = false;  // two-dimensional analysis

  bool operator==(const AnalysisOptions&) const = default;
};

}  // namespace model

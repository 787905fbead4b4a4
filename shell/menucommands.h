#pragma once
// The Analyse, View and Info menus of the main window.
#include <QString>
#include <functional>
#include <memory>

#include "shell/analysis.h"

class QUrl;

namespace shell {

class Main;

// Analyse menu: "Options..." and "Analyse" ("Check model" is the load
// part's).
class AnalyseMenu {
 public:
  explicit AnalyseMenu(Main& window);
  AnalyseMenu(const AnalyseMenu&) = delete;
  AnalyseMenu& operator=(const AnalyseMenu&) = delete;

  // The analysis request, its hooks set to the main window's file commands.
  AnalysisLaunch launch;

  // Displacements of the current load combination (the post-processing's).
  std::function<void()> readrvp;

 private:
  Main& w;
};

// View > Loads, Node labels and Element Label, and Info > "User Manual..."
// and "&About Calvorn..." (the marks of what is drawn are the main window's,
// "&View Set..." the views', "Model info..." the file commands', "Run Demo"
// the demonstration's).
class ViewInfoMenus {
 public:
  explicit ViewInfoMenus(Main& window);
  ViewInfoMenus(const ViewInfoMenus&) = delete;
  ViewInfoMenus& operator=(const ViewInfoMenus&) = delete;

  // View > Loads: load display mode 0 "Off" .. 3 "Active Load combination";
  // the loads shown are erased, the choice checked, the views drawn again.
  void showloads(int mode);
  // View > Node labels (0 "Off", 1 "Numbers", 2 "Names") and Element Label
  // (0 "Off" .. 5 "Name"): the choice checked, view 1 drawn again.
  void shownodelabels(int kind);
  void showelemlabels(int kind);
  // The user manual "manual.htm" of the program folder, with the desktop's
  // program for it.
  void openmanual();
  // The about box, modal.
  void showaboutbox();

  // The text the about box shows under the program name.
  static QString aboutdescription();

  // Opens a document with the desktop's default program; false when none
  // could be started. Replaced by tests.
  std::function<bool(const QUrl& url)> openurl;

  // Replaces the about box (tests): it is given the description.
  std::function<void(const QString& description)> aboutbox;

 private:
  Main& w;
};

}  // namespace shell

#pragma once
// The Analyse, View and Info menus of the main window.
#include <QString>
#include <functional>
#include <memory>

#include "shell/analysis.h"

class QUrl;

namespace shell {

class Main;

// Analyse menu: 0 "Check model", 1 "Options...", 2 "Analyse".
class AnalyseMenu {
 public:
  explicit AnalyseMenu(Main& window);
  AnalyseMenu(const AnalyseMenu&) = delete;
  AnalyseMenu& operator=(const AnalyseMenu&) = delete;

  void menuanalyseitem_Click(int index);

  // The analysis request, its hooks set to the main window's file commands.
  AnalysisLaunch launch;

  // ---- parts that come later; an empty hook says so when used ----
  std::function<void()> checkmodel;  // the model check dialog, modal
  std::function<void()> readrvp;     // displacements of the current load combination

 private:
  Main& w;
};

// View menu items other than the draw-list marks (which the main window
// handles), and the Info menu items other than "Model info..." and "Run Demo".
class ViewInfoMenus {
 public:
  explicit ViewInfoMenus(Main& window);
  ViewInfoMenus(const ViewInfoMenus&) = delete;
  ViewInfoMenus& operator=(const ViewInfoMenus&) = delete;

  void view_Click();
  void viewloads_Click(int k);
  void Nodelabeltype_Click(int k);
  void elemlabeltype_Click(int k);
  void userhelp_Click();
  void mnuAbout_Click();

  // The text the about box shows under the program name.
  static QString aboutdescription();

  // Opens a document with the desktop's default program; false when none
  // could be started. Replaced by tests.
  std::function<bool(const QUrl& url)> openurl;

  // ---- parts that come later; an empty hook says so when used ----
  std::function<void()> viewcontrol;  // the view settings dialog, modeless
  // The about box, modal, with its description set.
  std::function<void(const QString& description)> aboutbox;

 private:
  Main& w;
};

}  // namespace shell

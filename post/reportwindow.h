#pragma once
// The report options window `Roptions` (which sections, "Write", "View",
// "Ready") and the report viewer `Help`, a list of the report's lines in a
// fixed-pitch font.
#include <QDialog>
#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "model/startup.h"
#include "post/report.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace shell {
class Host;
}

namespace post {

// The report file of a name chosen in the save dialog. A name without an
// extension or with ".tek" (a model chosen to name the report after)
// becomes its folder and whole base name (everything before the last dot)
// plus ".rpt". Any other name is kept as typed, unless it would
// overwrite a file of a model that stands there (the ".tek" of its base is
// beside it, and the extension is one of the model's files or of an
// analysis's results): then the ".rpt" of its base is written instead and
// `replaced` says so.
struct ReportName {
  std::filesystem::path file;
  bool replaced = false;
};
ReportName reportfilename(const QString& chosen);
// The folder and whole base name of a chosen name, without extension.
std::string reportbase(const QString& chosen);
// The report a name chosen in the viewer's dialog shows: the ".rpt" of its
// base for a name without an extension or with ".tek" (a model), else the
// file chosen.
std::filesystem::path reporttoview(const QString& chosen);

class Roptions : public QDialog {
  Q_OBJECT
 public:
  // `modelfile` is the name last chosen in a file dialog (no extension);
  // both file commands start from it and replace it.
  Roptions(model::Document& p, std::string& modelfile, QWidget* parent = nullptr);

  std::array<QGroupBox*, 2> sectionFrames{};
  std::array<QCheckBox*, 9> sectionBoxes{};  // index 2 has no box
  QLabel* noteLabel;
  QPushButton *readyButton, *writeButton, *viewButton;  // "Ready", "Write", "View"

  // Runs after a report was written (the displays read their results again).
  std::function<void()> afterwrite;

  ReportChoice choice() const;
  // "Write": asks for the name and writes the report. True when written.
  bool savereport();
  // "View": asks for a report and shows it in the viewer, modally.
  void onView();
  // Opens the viewer without running it, for `onView` and tests.
  // Null when the report cannot be read.
  class Help* openviewer(const std::filesystem::path& report, const QString& name);

 private:
  model::Document& doc_;
  std::string& modelfile_;
};

class Help : public QDialog {
  Q_OBJECT
 public:
  explicit Help(QWidget* parent = nullptr);

  QListWidget* reportLines;
  QPushButton* fontbutton;
  QPushButton* Closebutton;

  // Reads the report into the list, one item per line. False when the file
  // cannot be read.
  bool load(const std::filesystem::path& report);
  void onFont();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void fitControls();
  int twips(double t) const;  // twips to pixels
};

class PostProcess;

// Post-Process > "Report..." of the main window opens the report options
// window; call once after the post-processing `p` is attached.
void attachreport(shell::Host& w, PostProcess& p);

}  // namespace post

#include "post/reportwindow.h"

#include <QCheckBox>
#include <QDir>
#include <memory>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "model/filecommands.h"
#include "platform/io/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/fonts.h"
#include "platform/ui/questions.h"
#include "platform/ui/twips.h"
#include "platform/ui/waitcursor.h"
#include "post/postwindow.h"
#include "shell/commands.h"
#include "shell/host.h"
#include "shell/menus.h"

namespace post {

std::string reportbase(const QString& chosen) {
  const QFileInfo f(chosen);
  return QDir(f.path()).filePath(f.completeBaseName()).toStdString();
}

namespace {

// Whether `ext` (with its dot) is one of `list`, whatever its case.
bool among(const QString& ext, const std::vector<std::string>& list) {
  for (const std::string& e : list)
    if (ext.compare(QString::fromStdString(e), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The files of a model beside its ".tek", written by the program.
const std::vector<std::string>& modelfileextensions() {
  static const std::vector<std::string> ext = {".tek", ".rot", ".gra", ".vpl", ".knk", ".mlt",
                                               ".lcd", ".lco", ".ell", ".pat", ".txt"};
  return ext;
}

// The extension of a chosen name, with its dot; empty for none.
QString extensionof(const QString& chosen) {
  const QString suffix = QFileInfo(chosen).suffix();
  return suffix.isEmpty() ? QString() : "." + suffix;
}

}  // namespace

ReportName reportfilename(const QString& chosen) {
  const QString ext = extensionof(chosen);
  const std::string base = reportbase(chosen);
  const std::filesystem::path rpt(base + ".rpt");
  if (ext.isEmpty() || ext.compare(".tek", Qt::CaseInsensitive) == 0) return {rpt, false};
  std::error_code ec;
  const bool model = std::filesystem::exists(pio::modelFile(base, ".tek"), ec);
  if (model && (among(ext, modelfileextensions()) || among(ext, model::resultextensions()) ||
                ext.compare(".DAT", Qt::CaseInsensitive) == 0))
    return {rpt, true};
  return {std::filesystem::path(chosen.toStdString()), false};
}

std::filesystem::path reporttoview(const QString& chosen) {
  const QString ext = extensionof(chosen);
  if (ext.isEmpty() || ext.compare(".tek", Qt::CaseInsensitive) == 0)
    return std::filesystem::path(reportbase(chosen) + ".rpt");
  return std::filesystem::path(chosen.toStdString());
}

// ---------------------------------------------------------------- Roptions

Roptions::Roptions(model::Document& p, std::string& modelfile, QWidget* parent)
    : QDialog(parent), doc_(p), modelfile_(modelfile) {
  setWindowTitle("Report Options");
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* frames = new QHBoxLayout;
  const char* captions[2] = {"Select input data to write in report file",
                             "Select output data to write in report file"};
  const int boxes[2][4] = {{0, 1, 3, 4}, {5, 6, 7, 8}};
  // "&&" shows one ampersand (a single one would mark a shortcut key).
  const char* names[9] = {"Group Properties", "Nodes && Elements", "", "Constrains", "Loads",
                          "Displacements", "Nodal Forces", "Element Stresses",
                          "Nodal Stress Averages"};
  for (int f = 0; f < 2; ++f) {
    sectionFrames[f] = new QGroupBox(captions[f], this);
    auto* stack = new QVBoxLayout(sectionFrames[f]);
    for (int i : boxes[f]) {
      sectionBoxes[i] = new QCheckBox(names[i], sectionFrames[f]);
      stack->addWidget(sectionBoxes[i]);
    }
    frames->addWidget(sectionFrames[f]);
  }
  outer->addLayout(frames);
  noteLabel = new QLabel(
      "To create a ASCII report; select the required data and press<Write>. To view a previously "
      "written report press <View>.",
      this);
  noteLabel->setWordWrap(true);
  outer->addWidget(noteLabel);
  auto* buttons = new QHBoxLayout;
  writeButton = new QPushButton("Write", this);
  viewButton = new QPushButton("View", this);
  readyButton = new QPushButton("Ready", this);
  for (auto* b : {writeButton, viewButton, readyButton}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  outer->addLayout(buttons);
  connect(writeButton, &QPushButton::clicked, this, [this] { savereport(); });
  connect(viewButton, &QPushButton::clicked, this, [this] { onView(); });
  connect(readyButton, &QPushButton::clicked, this, &QDialog::accept);
}

ReportChoice Roptions::choice() const {
  ReportChoice c{};
  for (int i = 0; i < 9; ++i) c[i] = sectionBoxes[i] && sectionBoxes[i]->isChecked();
  return c;
}

bool Roptions::savereport() {
  pui::FileRequest r;
  r.title = "Write report";
  r.filter = "All Files (*.*)|*.*|FE model (*.rpt)|*.rpt|Model Files (*.tek)|*.tek";
  r.filterIndex = 2;
  r.fileName = QString::fromStdString(modelfile_);
  const auto chosen = pui::dialogs().saveFile(r);
  if (!chosen || chosen->isEmpty()) return false;

  const ReportName name = reportfilename(*chosen);
  const std::filesystem::path& file = name.file;
  if (name.replaced)
    pui::msgbox(QFileInfo(*chosen).fileName() + " is a file of the model " +
                QString::fromStdString(std::filesystem::path(reportbase(*chosen)).filename().string()) +
                ": the report is written to " + QString::fromStdString(file.filename().string()) + " instead.");
  // The save dialog has already asked about the name it was given; a report
  // beside a model chosen by another name has not been asked about yet.
  std::error_code ec;
  const bool sameaschosen = QFileInfo(*chosen).absoluteFilePath() ==
                            QFileInfo(QString::fromStdString(file.string())).absoluteFilePath();
  if (!sameaschosen && std::filesystem::exists(file, ec)) {
    const QString q = "The report " + QString::fromStdString(file.string()) +
                      " already exists. Replace it?";
    if (pui::msgbox(q, pui::Buttons::YesNo, pui::Icon::Question) != pui::Answer::Yes) return false;
  }
  modelfile_ = reportbase(*chosen);

  ReportOutcome outcome;
  {
    pui::WaitCursor wait;
    outcome = writereport(doc_, choice(), file);
  }
  if (afterwrite) afterwrite();
  switch (outcome.status) {
    case ReportOutcome::Status::Complete: return true;
    case ReportOutcome::Status::Incomplete:
      pui::msgbox("The report " + QString::fromStdString(file.string()) +
                      " is incomplete: a file it reads is damaged.\n" +
                      QString::fromStdString(outcome.reason),
                  pui::Buttons::Ok, pui::Icon::Exclamation);
      return true;
    case ReportOutcome::Status::NotWritten:
      pui::msgbox("Error occurred while trying to write the report " +
                      QString::fromStdString(file.string()) + ". Report not written.\n" +
                      QString::fromStdString(outcome.reason),
                  pui::Buttons::Ok, pui::Icon::Exclamation);
      return false;
  }
  return false;
}

Help* Roptions::openviewer(const std::filesystem::path& report, const QString& name) {
  auto* viewer = new Help(this);
  if (!viewer->load(report)) {
    delete viewer;
    return nullptr;
  }
  viewer->setWindowTitle(" Calvorn Report viewer, Reportname: " + name);
  return viewer;
}

void Roptions::onView() {
  pui::FileRequest r;
  r.title = "View report";
  r.filter = "All Files (*.*)|*.*|Reports (*.rpt)|*.rpt|FE model (*.tek)|*.tek";
  r.filterIndex = 2;
  const auto chosen = pui::dialogs().openFile(r);
  if (!chosen || chosen->isEmpty()) return;
  modelfile_ = reportbase(*chosen);
  const std::filesystem::path report = reporttoview(*chosen);
  const QString name = report.extension() == ".rpt" ? QString::fromStdString(modelfile_)
                                                    : QString::fromStdString(report.string());
  Help* viewer = openviewer(report, name);
  if (!viewer) return;
  viewer->exec();
  delete viewer;
}

// -------------------------------------------------------------------- Help

Help::Help(QWidget* parent) : QDialog(parent) {
  setModal(true);
  reportLines = new QListWidget(this);
  // Report lines are wide: scrolled sideways, never cut short.
  reportLines->setTextElideMode(Qt::ElideNone);
  reportLines->setLayoutMode(QListView::Batched);
  reportLines->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  reportLines->setFont(pui::toQFont({"Courier New", 8.25, false, false}));
  fontbutton = new QPushButton("Change Font", this);
  Closebutton = new QPushButton("Close", this);
  for (auto* b : {fontbutton, Closebutton}) {
    b->setAutoDefault(false);
    b->resize(twips(1455), twips(375));
  }
  connect(fontbutton, &QPushButton::clicked, this, &Help::onFont);
  connect(Closebutton, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumSize(twips(500), twips(1100));
  resize(twips(9600), twips(6600));
}

int Help::twips(double t) const { return pui::topixels({t}, pui::twipsperpixel(this)); }

bool Help::load(const std::filesystem::path& report) {
  std::string text;
  if (!pio::readWholeFile(report, text)) return false;
  QStringList lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    lines << QString::fromUtf8(text.data() + start, static_cast<qsizetype>(stop - start));
    start = end + 1;
  }
  reportLines->clear();
  reportLines->addItems(lines);
  return true;
}

void Help::onFont() {
  pui::WaitCursor wait;
  const QFont f = reportLines->font();
  const pui::FontChoice now{f.family(), f.pointSizeF(), f.bold(), f.italic()};
  const auto chosen = pui::dialogs().font(now, "Change font for report");
  if (chosen) reportLines->setFont(pui::toQFont(*chosen));
}

void Help::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  fitControls();
}

void Help::fitControls() {
  const int h = std::max(height(), twips(1100));
  const int w = std::max(width(), twips(500));
  reportLines->setGeometry(0, 0, w - twips(240), h - twips(1065));
  fontbutton->move(0, h - twips(930));
  Closebutton->move(twips(1560), h - twips(930));
}

// ----------------------------------------------------------- main window

void attachreport(shell::Host& w, PostProcess& p) {
  PostProcess* post = &p;
  // The name last chosen for a report, as long as the same model is open.
  struct Chosen {
    std::string modelfile, chosenfor;
  };
  auto chosen = std::make_shared<Chosen>();
  post->ui.report = [&w, post, chosen] {
    std::string& modelfile = chosen->modelfile;
    std::string& chosenfor = chosen->chosenfor;
    if (modelfile.empty() || chosenfor != w.doc.model.modelbase) modelfile = w.doc.model.modelbase;
    Roptions dialog(w.doc, modelfile, w.dialogparent());
    dialog.afterwrite = [&w, post] {
      // The report has read every combination into the result tables.
      post->invalidate();
      if (w.menus->checked(model::Mark::Deformed)) post->readrvp();
    };
    dialog.exec();
    chosenfor = w.doc.model.modelbase;
  };
}

}  // namespace post

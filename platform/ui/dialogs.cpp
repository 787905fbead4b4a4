#include "platform/ui/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/fonts.h"
#include "platform/ui/waitcursor.h"

namespace pui {

namespace {
ScreenDialogs screen;
DialogProvider* current = nullptr;

QString patternsOf(const QString& pattern) {
  QStringList out;
  for (QString p : pattern.split(';', Qt::SkipEmptyParts)) {
    p = p.trimmed();
    if (p == "*.*" || p == "*") {
      out << "*";
      continue;
    }
    out << p;
    if (p.toLower() != p.toUpper()) {
      if (p != p.toLower()) out << p.toLower();
      if (p != p.toUpper()) out << p.toUpper();
    }
  }
  out.removeDuplicates();
  return out.join(' ');
}

// The default suffix of a filter entry: "tek" for "*.tek", none for "*".
QString suffixOf(const QString& entry) {
  const int open = entry.lastIndexOf('(');
  const QString pats = entry.mid(open + 1).chopped(1);
  const QString first = pats.section(' ', 0, 0);
  if (first.startsWith("*.") && !first.mid(1).contains(QLatin1Char('*'))) return first.mid(2);
  return {};
}

// The file dialog, which keeps the name as the user typed it into its name
// field and as the field stood when it was accepted: the dialog reads a
// name with a double quote as a list of quoted names ("my"other.tek as
// other.tek), and once the field has lost the focus it writes what it made
// of them over the field. A file the user picks in the list afterwards is
// the name given: what was typed before is forgotten.
class FileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  QString typed;  // the field as the user last typed it, unless a file was picked since
  QString field;  // the field when the dialog was accepted

 protected:
  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name && !watched_) {
      watched_ = true;
      connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { typed = text; });
      // The list's current file changes with a click or a key in the list,
      // never with what is typed into the field (which only selects). A
      // folder opened is no name given.
      auto picked = [this](const QString& path) {
        if (!path.isEmpty() && !QFileInfo(path).isDir()) typed.clear();
      };
      connect(this, &QFileDialog::currentChanged, this, picked);
      for (auto* files : findChildren<QAbstractItemView*>())
        if (files->objectName() == QStringLiteral("listView") || files->objectName() == QStringLiteral("treeView"))
          connect(files, &QAbstractItemView::clicked, this, [picked](const QModelIndex& index) {
            picked(index.data(QFileSystemModel::FilePathRole).toString());
          });
    }
  }
  void accept() override {
    if (const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) field = name->text();
    QFileDialog::accept();
  }

 private:
  bool watched_ = false;
};

// The path of the name `text` typed into the dialog `d`, as the dialog
// makes it of a name without quotes: in the folder shown unless it names
// one, the filter's extension added when it has none.
QString typedname(const QFileDialog& d, const QString& text) {
  QString path = QDir(d.directory()).filePath(text);
  if (QFileInfo(text).suffix().isEmpty() && !d.defaultSuffix().isEmpty()) path += "." + d.defaultSuffix();
  return path;
}

std::optional<QString> fileDialog(const FileRequest& r, bool save) {
  FileDialog d(QApplication::activeWindow(), r.title);
  const auto entries = qtFilters(r.filter);
  QStringList list;
  for (const auto& e : entries) list << e;
  if (!list.isEmpty()) d.setNameFilters(list);
  if (r.filterIndex >= 1 && r.filterIndex <= list.size()) d.selectNameFilter(list[r.filterIndex - 1]);
  d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save) {
    d.setDefaultSuffix(suffixOf(d.selectedNameFilter()));
    d.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    QObject::connect(&d, &QFileDialog::filterSelected, &d,
                     [&d](const QString& f) { d.setDefaultSuffix(suffixOf(f)); });
  }
  if (!r.fileName.isEmpty()) d.selectFile(r.fileName);
  const NormalCursor pointer;
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  // The name saved is the name typed, which the caller takes or refuses.
  if (save) {
    if (const QString quoted = quotedname(d.field, d.typed); !quoted.isEmpty()) return typedname(d, quoted);
  }
  return d.selectedFiles().front();
}
}  // namespace

QString quotedname(const QString& field, const QString& typed) {
  if (field.contains(QLatin1Char('"'))) return field;
  if (typed.contains(QLatin1Char('"'))) return typed;
  return {};
}

std::vector<QString> qtFilters(const QString& filter) {
  std::vector<QString> out;
  const QStringList parts = filter.split('|');
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i].trimmed();
    const int open = desc.lastIndexOf('(');
    if (open > 0 && desc.endsWith(')')) desc = desc.left(open).trimmed();
    out.push_back(desc + " (" + patternsOf(parts[i + 1]) + ")");
  }
  return out;
}

std::optional<QString> ScreenDialogs::openFile(const FileRequest& r) { return fileDialog(r, false); }
std::optional<QString> ScreenDialogs::saveFile(const FileRequest& r) { return fileDialog(r, true); }

std::optional<int> ScreenDialogs::color(int initial, const QString& title) {
  const NormalCursor pointer;
  const QColor c = QColorDialog::getColor(toQColor(initial), QApplication::activeWindow(), title);
  if (!c.isValid()) return std::nullopt;
  return fromQColor(c);
}

std::optional<FontChoice> ScreenDialogs::font(const FontChoice& initial, const QString& title) {
  const NormalCursor pointer;
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, toQFont(initial), QApplication::activeWindow(), title);
  if (!ok) return std::nullopt;
  return FontChoice{f.family(), f.pointSizeF(), f.bold(), f.italic()};
}

bool ScreenDialogs::printer(QPrinter& p) {
  QPrintDialog d(&p, QApplication::activeWindow());
  const NormalCursor pointer;
  return d.exec() == QDialog::Accepted;
}

DialogProvider& dialogs() { return current ? *current : screen; }

namespace {
template <class T>
std::optional<T> next(std::deque<std::optional<T>>& q) {
  std::optional<T> v;
  if (!q.empty()) {
    v.swap(q.front());
    q.pop_front();
  }
  return v;
}
}  // namespace

std::optional<QString> ScriptedDialogs::openFile(const FileRequest& r) {
  openAsked.push_back(r);
  return next(openResults);
}
std::optional<QString> ScriptedDialogs::saveFile(const FileRequest& r) {
  saveAsked.push_back(r);
  return next(saveResults);
}
std::optional<int> ScriptedDialogs::color(int, const QString& title) {
  otherAsked.push_back(title);
  return next(colorResults);
}
std::optional<FontChoice> ScriptedDialogs::font(const FontChoice&, const QString& title) {
  otherAsked.push_back(title);
  return next(fontResults);
}
bool ScriptedDialogs::printer(QPrinter& p) {
  otherAsked.push_back(QStringLiteral("printer"));
  const auto copies = next(printerCopies);
  if (!copies) return false;
  p.setCopyCount(*copies);
  return true;
}

ScopedDialogs::ScopedDialogs(DialogProvider& d) : previous_(current) { current = &d; }
ScopedDialogs::~ScopedDialogs() { current = previous_; }

}  // namespace pui

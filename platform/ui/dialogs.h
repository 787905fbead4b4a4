#pragma once
// The open, save, colour, font and printer dialogs behind one replaceable
// provider. A cancelled dialog gives an empty result.
#include <QString>
#include <deque>
#include <optional>
#include <vector>

class QPrinter;

namespace pui {

// Filters are written as description|pattern pairs joined by '|', e.g.
// "All Files (*.*)|*.*|Calvorn Model (*.tek)|*.tek"; filterIndex counts
// the pairs from 1.
struct FileRequest {
  QString title;
  QString filter;
  int filterIndex = 1;
  QString fileName;  // proposed name (path, with or without extension)
  // Save: the dialog asks before an existing file is chosen. Off where the
  // caller asks its own question, so the user is not asked twice.
  bool confirmOverwrite = true;
};

struct FontChoice {
  QString name;
  double size = 0;
  bool bold = false;
  bool italic = false;
  bool operator==(const FontChoice&) const = default;
};

class DialogProvider {
 public:
  virtual ~DialogProvider() = default;
  virtual std::optional<QString> openFile(const FileRequest& r) = 0;
  virtual std::optional<QString> saveFile(const FileRequest& r) = 0;
  // Colours as whole numbers red + 256 green + 65536 blue.
  virtual std::optional<int> color(int initial, const QString& title) = 0;
  virtual std::optional<FontChoice> font(const FontChoice& initial, const QString& title) = 0;
  // Sets up the printer; false when cancelled. The copy count is the printer's.
  virtual bool printer(QPrinter& p) = 0;
};

// The dialogs on screen.
class ScreenDialogs : public DialogProvider {
 public:
  std::optional<QString> openFile(const FileRequest& r) override;
  std::optional<QString> saveFile(const FileRequest& r) override;
  std::optional<int> color(int initial, const QString& title) override;
  std::optional<FontChoice> font(const FontChoice& initial, const QString& title) override;
  bool printer(QPrinter& p) override;
};

DialogProvider& dialogs();

// Scripted dialogs for tests: each call takes the next queued result (an
// empty queue means cancelled) and records what was asked.
class ScriptedDialogs : public DialogProvider {
 public:
  std::optional<QString> openFile(const FileRequest& r) override;
  std::optional<QString> saveFile(const FileRequest& r) override;
  std::optional<int> color(int initial, const QString& title) override;
  std::optional<FontChoice> font(const FontChoice& initial, const QString& title) override;
  bool printer(QPrinter& p) override;

  std::deque<std::optional<QString>> openResults, saveResults;
  std::deque<std::optional<int>> colorResults;
  std::deque<std::optional<FontChoice>> fontResults;
  std::deque<std::optional<int>> printerCopies;  // copies chosen, or cancelled
  std::vector<FileRequest> openAsked, saveAsked;
  std::vector<QString> otherAsked;  // titles of colour and font dialogs, "printer"
};

class ScopedDialogs {
 public:
  explicit ScopedDialogs(DialogProvider& d);
  ~ScopedDialogs();
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;

 private:
  DialogProvider* previous_;
};

// The name given to the save dialog when it holds a double quote, which the
// caller refuses: the dialog reads such a name as a list of quoted names
// (`"other.tek"` as other.tek) and, once its name field has lost the focus,
// writes what it made of them over the field, so the name is taken from
// the field when the dialog was accepted (`field`) or, rewritten, as the
// user last typed it (`typed`). Empty when neither holds a double quote:
// the dialog's choice stands.
QString quotedname(const QString& field, const QString& typed);

// Turns a description|pattern filter into the file dialog's form: one entry
// per pair, "*.*" meaning every file, each extension in lower and upper case.
// Returns the entries; an odd trailing description is dropped.
std::vector<QString> qtFilters(const QString& filter);

}  // namespace pui

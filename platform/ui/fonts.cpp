#include "platform/ui/fonts.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <algorithm>

namespace pui {

int rgb(int r, int g, int b) {
  auto c = [](int v) { return std::clamp(v, 0, 255); };
  return c(r) + 256 * c(g) + 65536 * c(b);
}

QColor toQColor(int c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

void setBackground(QWidget* w, int color) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, toQColor(color));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

int fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

QString defaultFontName() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(); }

QString fixedFontName() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }

QString mapFontName(const QString& name) {
  const QString n = name.trimmed().toLower();
  static const char* proportional[] = {"ms sans serif", "microsoft sans serif", "ms shell dlg",
                                        "ms shell dlg 2", "arial", "tahoma", "system"};
  static const char* fixed[] = {"courier new", "courier", "fixedsys", "terminal", "lucida console"};
  for (const char* p : proportional)
    if (n == p) return defaultFontName();
  for (const char* p : fixed)
    if (n == p) return fixedFontName();
  if (n.isEmpty()) return defaultFontName();
  return name;
}

QFont toQFont(const FontChoice& f) {
  QFont q(mapFontName(f.name));
  if (f.size > 0) q.setPointSizeF(f.size);
  q.setBold(f.bold);
  q.setItalic(f.italic);
  return q;
}

}  // namespace pui

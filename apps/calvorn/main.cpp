#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel w("Calvorn");
  w.show();
  return app.exec();
}

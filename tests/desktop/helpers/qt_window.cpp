// A native Qt window with a chosen title, for the Wayland desktop tests (QT_QPA_PLATFORM=wayland):
//
//   qt_window TITLE
//
// The window stays until the process is killed.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(argc > 1 ? QString::fromUtf8(argv[1]) : QStringLiteral("Qt window"));
  window.resize(400, 300);
  window.show();
  return app.exec();
}

// The references for the start-up measurement: a bare Qt Widgets program that shows an
// empty window of the main window's size (bare_startup) and the same window with one line
// of text (bare_text_startup, built with QUILLON_BARE_TEXT): the text is what first loads
// the font system, which an empty window never does.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setGeometry(243, 104, 385, 464);
#ifdef QUILLON_BARE_TEXT
  QLabel label(QStringLiteral("Data Set"), &window);
  label.setGeometry(17, 408, 60, 13);
#endif
  window.show();
  return QApplication::exec();
}

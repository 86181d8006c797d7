// Program entry: the start-up order, then the event loop.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Corvane v2.0.3");
    window.show();
    return app.exec();
}

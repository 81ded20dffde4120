// The anchor of the first-frame rows: a bare Qt window with one label, the size of the
// program's main window.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Loading ..."));
    label.setAlignment(Qt::AlignCenter);
    label.setWindowTitle(QStringLiteral("bare window"));
    label.setGeometry(10, 10, 1280, 720);
    label.show();
    return QApplication::exec();
}

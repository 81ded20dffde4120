// A small application for the host's tests, loaded by the engine in place of
// data/app.so: a root with one text field, and, when the environment asks for
// them (the tests of the program run it as a child process), the entry-point
// arguments written to a file, another top-level window, and a close of the
// main window once it shows.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "engine/engine.h"

extern "C" Q_DECL_EXPORT void pellomar_app_entry() {
    engine::Engine* engine = engine::Engine::current();
    if (!engine) return;

    if (const QString out = qEnvironmentVariable("HOST_TEST_ARGUMENTS_OUT"); !out.isEmpty()) {
        QFile f(out);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonArray::fromStringList(engine->project().entrypointArguments)).toJson());
    }
    if (qEnvironmentVariableIsSet("HOST_TEST_NO_ROOT")) return;  // never a first frame

    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("FakeAppRoot"));
    auto* field = new QLineEdit(root);
    field->setObjectName(QStringLiteral("FakeAppField"));
    (new QVBoxLayout(root))->addWidget(field);
    engine->setRootWidget(root);

    if (qEnvironmentVariableIsSet("HOST_TEST_OTHER_WINDOW")) {
        auto* other = new QWidget;
        other->setWindowTitle(QStringLiteral("Another window"));
        other->resize(200, 100);
        other->show();
    }
    if (qEnvironmentVariableIsSet("HOST_TEST_CLOSE_WHEN_SHOWN")) {
        QPointer<QWidget> view = engine->view();
        engine->setNextFrameCallback([view] {
            QTimer::singleShot(0, [view] {
                if (view) view->window()->close();
            });
        });
    }
}

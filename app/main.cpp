// The application library's entry point, called by the engine.
#include <QtGlobal>

#include "app_main.h"

extern "C" Q_DECL_EXPORT void pellomar_app_entry() { app::main(); }

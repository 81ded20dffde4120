/*
 * Exports the engine's marked symbols when building it, imports them elsewhere.
 */
#pragma once
#include <QtCore/qglobal.h>
#if defined(PELLOMAR_ENGINE_BUILD)
#define ENGINE_EXPORT Q_DECL_EXPORT
#else
#define ENGINE_EXPORT Q_DECL_IMPORT
#endif

#pragma once

#include <QLoggingCategory>

// Failures are warnings (visible by default), traces are debug.
Q_DECLARE_LOGGING_CATEGORY(lcQorConf)
Q_DECLARE_LOGGING_CATEGORY(lcQorDb)
Q_DECLARE_LOGGING_CATEGORY(lcQorCas)

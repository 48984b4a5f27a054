/*
 * Defines three logging categories whose debug and info output starts disabled.
 */
#include "QorLog.h"

Q_LOGGING_CATEGORY(lcQorConf, "voyanta.platform.conf", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQorDb, "voyanta.platform.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQorCas, "voyanta.platform.cas", QtWarningMsg)

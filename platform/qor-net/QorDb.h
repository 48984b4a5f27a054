#pragma once

#include "qor.h"
#include "sim/qor_sim.h"

using QorDbStats = VoyantaSim::Qor::StatementStats;

// Statement-cache counters of one handle (for the control header).
QorDbStats qorDbStats(qor_db_t* handle);

#pragma once

#include "qor.h"
#include "sim/qor_sim.h"

using QorDbStats = VoyantaSim::Qor::StatementStats;

// Statement-cache counters of one handle (for the control header).
QorDbStats qorDbStats(qor_db_t* handle);
// Holds or lets go every background checkpointer (for the control header).
void qorDbHoldCheckpointer(bool held);

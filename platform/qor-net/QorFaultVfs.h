#pragma once

#include "sim/qor_sim.h"

// The name of the file layer the service's own connections open their
// databases through (registered on first use): it passes everything to the
// system's layer unless a storage fault is set.
const char* qorFaultVfsName();
void qorSetStorageFault(VoyantaSim::Qor::StorageFault fault);
VoyantaSim::Qor::StorageFault qorStorageFault();

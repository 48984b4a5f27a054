// Temporary definitions of the controller members whose subsystem is not in
// this build yet. Each entry only logs (answers of the three-way kind also run
// the common failure branch, so the user still sees the prompt). A subsystem
// deletes its entries here when it implements them in its own file.
#include "CVoyantaCtrl.h"

#include "CListModel.h"
#include "VoyantaLog.h"

// The installed controller header compiles on its own in an integrator's
// project: everything it includes is installed with it.
#include "CVoyantaCtrl.h"

#include <type_traits>

static_assert(std::is_base_of<CAppControl, CVoyantaCtrl>::value, "the controller is the host's app control");

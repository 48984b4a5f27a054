#include "VoyantaFlowAnswer.h"

namespace VoyantaFlowAnswer {

Steps stepsFor(int flow, int mode, bool success)
{
    Steps steps;
    if (flow == 1) {
        // Asked for by the warning push: only a good answer counts.
        steps.store = success;
        steps.evaluate = success;
    } else if (flow == 2 && mode == 1) {
        steps.store = success;
        steps.cut = true;
        steps.evaluate = success;
    } else if (flow == 2 && mode == 0) {
        steps.store = success;
        steps.storeDisconnectValue = !success;
        steps.cut = true;
        steps.evaluate = success;
    }
    return steps;
}

} // namespace VoyantaFlowAnswer

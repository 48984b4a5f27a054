// What a data-usage answer does: one decision from why it was asked for, the
// mobile-data mode and whether it succeeded. The controller carries the steps
// out in the order of the fields.
#pragma once

namespace VoyantaFlowAnswer {

struct Steps {
    bool store = false;                // the answer's used and total volumes become the stored texts
    bool storeDisconnectValue = false; // the stored disconnect value becomes the used text
    bool cut = false;                  // the network is cut while mobile data is switched off
    bool evaluate = false;             // the usage state is worked out again (setFlowIcon)
};

// `flow`: 1 after a warning push, 2 after mobile data was switched off, else
// no query of ours is outstanding. `mode`: the mobile-data mode of the last
// switch. `success`: the answer's response code is success.
Steps stepsFor(int flow, int mode, bool success);

} // namespace VoyantaFlowAnswer

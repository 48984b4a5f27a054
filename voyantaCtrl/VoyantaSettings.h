// Deployment settings, read from the environment at run time. The code holds
// no value for any of them.
#pragma once

#include <QString>

namespace VoyantaSettings {

// VOYANTA_CAR_PASSWORD_PREFIX: the one-letter prefix of the car account's
// password; empty when unset.
QString carPasswordPrefix();

// VOYANTA_NET_TOOLS: directory whose ifconfig/route are run; empty means the
// search path.
QString netToolsDir();

} // namespace VoyantaSettings

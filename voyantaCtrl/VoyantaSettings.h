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

// VOYANTA_LOGIN_TIMEOUT_MS: how long a login request may stay unanswered
// before it ends as failed; 30000 when unset or not a positive number.
int loginTimeoutMs();

} // namespace VoyantaSettings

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

// VOYANTA_FLOW_TIMEOUT_MS: how long the usage answer after mobile data was
// switched off may stay away before the route goes without it; 30000 when
// unset or not a positive number.
int flowTimeoutMs();

// VOYANTA_SEND_TIMEOUT_MS: how long a sent message waits for its outcome;
// 60000 when unset or not a positive number.
int sendTimeoutMs();

// VOYANTA_STORAGE_RETRY_MS: pause between attempts on a database that
// refused a write or could not be opened; 2000 when unset or negative.
int storageRetryMs();

// VOYANTA_DB_BUSY_MS: longest wait on a database lock held by another
// process; 40 when unset or negative.
int databaseBusyMs();

} // namespace VoyantaSettings

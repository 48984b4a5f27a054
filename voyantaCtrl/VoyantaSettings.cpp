#include "VoyantaSettings.h"

#include <QtGlobal>

namespace VoyantaSettings {

QString carPasswordPrefix()
{
    return qEnvironmentVariable("VOYANTA_CAR_PASSWORD_PREFIX");
}

QString netToolsDir()
{
    return qEnvironmentVariable("VOYANTA_NET_TOOLS");
}

} // namespace VoyantaSettings

namespace {

// A number of milliseconds from the environment; `fallback` when it is unset,
// not a number or below `least`.
int milliseconds(const char* name, int least, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value >= least ? value : fallback;
}

} // namespace

namespace VoyantaSettings {

int loginTimeoutMs()
{
    return milliseconds("VOYANTA_LOGIN_TIMEOUT_MS", 1, 30000);
}

int flowTimeoutMs()
{
    return milliseconds("VOYANTA_FLOW_TIMEOUT_MS", 1, 30000);
}

int sendTimeoutMs()
{
    return milliseconds("VOYANTA_SEND_TIMEOUT_MS", 1, 60000);
}

int storageRetryMs()
{
    return milliseconds("VOYANTA_STORAGE_RETRY_MS", 0, 2000);
}

int databaseBusyMs()
{
    return milliseconds("VOYANTA_DB_BUSY_MS", 0, 40);
}

} // namespace VoyantaSettings

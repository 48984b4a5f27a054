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

namespace VoyantaSettings {

int loginTimeoutMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VOYANTA_LOGIN_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : 30000;
}

} // namespace VoyantaSettings

// Configuration and vehicle identity (CVoyantaCtrlConfig.cpp): what other
// areas and the suites use of it besides the controller's own methods.
#pragma once

#include <QString>

// MD5 of the UTF-8 bytes of `text`, hex digits 8..23 (the car account's password).
QString createMd5Code(QString text);

// Notices area state: the notification centre's list and its read flag.
#pragma once

#include <QList>

#include "CVoyantaCtrl.h"

class QObject;

struct CVoyantaCtrl::Notices {
    bool m_isMsgReaded = true;
    QList<QObject*> m_newMsgList;
};

// Notices area: the notification centre's list and its read flag.
#pragma once

#include <QList>

#include "CVoyantaCtrl.h"

class QObject;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Notices {
    explicit Notices(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

    bool m_isMsgReaded = true;
    QList<QObject*> m_newMsgList;

    // A "Send to Car" item is in the notification list.
    bool sendToCarListed() const;
};

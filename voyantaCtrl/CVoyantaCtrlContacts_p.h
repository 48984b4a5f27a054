// Contacts area state: the phone contacts, the letter bar and SMS.
#pragma once

#include <QList>
#include <QString>

#include "CVoyantaCtrl.h"

class CListModel;

struct CVoyantaCtrl::Contacts {
    // Letter bar: per initial ("#" 0, "A" 1 ... "Z" 26) the model row at
    // which the list is positioned, plus 2; 0 when there is no row.
    int m_initialSearchIndex[27] = {};
    // SMS sent and not yet answered, oldest first: the answers come in
    // request order, and each result is recorded with its own text.
    struct PendingSms {
        QString userId;
        QString phone;
        QString text;
    };
    QList<PendingSms> m_pendingSms;

    CListModel* m_phoneBookListModel = nullptr;
    CListModel* m_phoneListFromDBModel = nullptr;
    CListModel* m_allMsgListModel = nullptr;
    QString m_currentPhoneNum;
    QString m_currentPhoneName;
    int m_smsSendStatus = 0;
    bool m_contactsChecked = false;
    QString m_lastSmsUserId;
    QString m_lastSmsText;
    QString m_selectContactsMsgName;
    QString m_selectContactsMsgPhone;
    bool m_isDiaSend = true;
};

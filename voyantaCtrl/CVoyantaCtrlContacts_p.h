// Contacts area: the phone contacts, the letter bar and SMS, and the helpers
// that keep them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CVoyantaCtrl.h"

class CListModel;

struct VOYANTA_CTRL_HIDDEN CVoyantaCtrl::Contacts {
    explicit Contacts(CVoyantaCtrl* q) : q(q) {}
    CVoyantaCtrl* const q;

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

    void onMailListResult(app_net_http_response_code response_code, void* appData);
    void onFriendSmsResult(app_net_http_response_code response_code, void* appData);
    // One contact of a sync answer: id, uid, name, phone, userid, isuser, pinyin.
    QStringList vYphoneBookListModelDataSet(app_net_mail_message* contact);
    void selectPhoneBookListFromDB();
    void selectAllListFromDB();
    void insertContactsMsgListToDB();
    static int getVYInitialIndex(QString SearchStr);
    // Initial-letter table from the section starts of the database model.
    void fillInitialSearchIndex();
    // Stores the outcome of the oldest SMS still waiting for its result.
    void smsSendResult(bool sent);
    // The three contact list models (constructor step).
    void vyPhoneInitial();
};

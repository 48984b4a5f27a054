/*
 * Stores the three texts of a message row and announces each change through that field's own
 * signal. The value is assigned before the signal goes out, so a receiver calling the getter reads
 * the new text.
 */
#include "CVoyantaContactsDiaMsg.h"

CVoyantaContactsDiaMsg::CVoyantaContactsDiaMsg(QObject* parent) : QObject(parent) {}

CVoyantaContactsDiaMsg::~CVoyantaContactsDiaMsg() = default;

// Every setter notifies, also when the value does not change.
void CVoyantaContactsDiaMsg::setContactsDiaMsg_date(const QString& value)
{
    m_date = value;
    emit isContactsDiaMsg_dateChanged();
}

void CVoyantaContactsDiaMsg::setContactsDiaMsg_content(const QString& value)
{
    m_content = value;
    emit isContactsDiaMsg_ContentChanged();
}

void CVoyantaContactsDiaMsg::setContactsDiaMsg_status(const QString& value)
{
    m_status = value;
    emit isContactsDiaMsg_statusChanged();
}

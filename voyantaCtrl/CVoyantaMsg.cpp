/*
 * Holds one message row as text and announces changes to it. Each setter stores first and emits
 * afterwards, so a directly connected slot already finds the new value. The signal goes out even
 * when the value is unchanged, so a slot must not set the same field again unconditionally.
 */
#include "CVoyantaMsg.h"

CVoyantaMsg::CVoyantaMsg(QObject* parent) : QObject(parent) {}

CVoyantaMsg::~CVoyantaMsg() = default;

void CVoyantaMsg::setIndex(const QString& value)
{
    m_index = value;
    emit isIndexChanged();
}
void CVoyantaMsg::setUser_id(const QString& value)
{
    m_userId = value;
    emit isUser_IdChanged();
}
void CVoyantaMsg::setUser_name(const QString& value)
{
    m_userName = value;
    emit isUser_NameChanged();
}
void CVoyantaMsg::setMsg_type(const QString& value)
{
    m_msgType = value;
    emit isMsg_TypeChanged();
}
void CVoyantaMsg::setMsg_date(const QString& value)
{
    m_msgDate = value;
    emit isMsg_DateChanged();
}
void CVoyantaMsg::setMsg_content(const QString& value)
{
    m_msgContent = value;
    emit isMsg_ContentChanged();
}
void CVoyantaMsg::setFile_path(const QString& value)
{
    m_filePath = value;
    emit isFile_PathChanged();
}
void CVoyantaMsg::setSndOrRcv(const QString& value)
{
    m_sndOrRcv = value;
    emit isSndOrRcvChanged();
}
void CVoyantaMsg::setIcon_path(const QString& value)
{
    m_iconPath = value;
    emit isIcon_PathChanged();
}
void CVoyantaMsg::setUnread(const QString& value)
{
    m_unread = value;
    emit isUnreadChanged();
}
void CVoyantaMsg::setUser_Type(const QString& value)
{
    m_userType = value;
    emit isUser_TypeChanged();
}
// The signal is isDisplayChanged, without "time" in its name.
void CVoyantaMsg::setDisplaytime(const QString& value)
{
    m_displaytime = value;
    emit isDisplayChanged();
}
// decodeMsgRow puts the raw msgdate stamp here and its readable form in setMsg_date.
void CVoyantaMsg::setFulltime(const QString& value)
{
    m_fulltime = value;
    emit isFulltimeChanged();
}
// getMsgFromSqlResult leaves this unset; the friend and group decoders fill it.
void CVoyantaMsg::setSendStatus(const QString& value)
{
    m_sendStatus = value;
    emit isSendStatusChanged();
}

// One chat message as the chat screens show it. Every setter emits its
// notify signal, also when the value is unchanged: QML relies on it to
// refresh a delegate that was rebound to the same item.
#pragma once

#include <QObject>
#include <QString>

// Holds every value as text, so a database cell goes in without conversion. The row decoders of
// CVoyantaMsgManage create messages without a parent and fill them through the setters, turning a
// null cell into empty text; the manager's lists delete them. A QObject cannot be copied, so code
// that shares a message shares its pointer and must not use it after its list is released.
class CVoyantaMsg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Index READ getIndex WRITE setIndex NOTIFY isIndexChanged)
    Q_PROPERTY(QString User_Id READ getUser_id WRITE setUser_id NOTIFY isUser_IdChanged)
    Q_PROPERTY(QString User_Name READ getUser_name WRITE setUser_name NOTIFY isUser_NameChanged)
    Q_PROPERTY(QString Msg_Type READ getMsg_type WRITE setMsg_type NOTIFY isMsg_TypeChanged)
    Q_PROPERTY(QString Msg_Date READ getMsg_date WRITE setMsg_date NOTIFY isMsg_DateChanged)
    Q_PROPERTY(QString Msg_Content READ getMsg_content WRITE setMsg_content NOTIFY isMsg_ContentChanged)
    Q_PROPERTY(QString File_Path READ getFile_path WRITE setFile_path NOTIFY isFile_PathChanged)
    Q_PROPERTY(QString SndOrRcv READ getSndOrRcv WRITE setSndOrRcv NOTIFY isSndOrRcvChanged)
    Q_PROPERTY(QString Icon_Path READ getIcon_path WRITE setIcon_path NOTIFY isIcon_PathChanged)
    Q_PROPERTY(QString Unread READ getUnread WRITE setUnread NOTIFY isUnreadChanged)
    Q_PROPERTY(QString User_Type READ getUser_Type WRITE setUser_Type NOTIFY isUser_TypeChanged)
    Q_PROPERTY(QString Displaytime READ getDisplaytime WRITE setDisplaytime NOTIFY isDisplayChanged)
    Q_PROPERTY(QString Fulltime READ getFulltime WRITE setFulltime NOTIFY isFulltimeChanged)
    Q_PROPERTY(QString SendStatus READ getSendStatus WRITE setSendStatus NOTIFY isSendStatusChanged)

public:
    explicit CVoyantaMsg(QObject* parent = nullptr);
    ~CVoyantaMsg() override;

    QString getIndex() const { return m_index; }
    QString getUser_id() const { return m_userId; }
    QString getUser_name() const { return m_userName; }
    QString getMsg_type() const { return m_msgType; }
    QString getMsg_date() const { return m_msgDate; }
    QString getMsg_content() const { return m_msgContent; }
    QString getFile_path() const { return m_filePath; }
    QString getSndOrRcv() const { return m_sndOrRcv; }
    QString getIcon_path() const { return m_iconPath; }
    QString getUnread() const { return m_unread; }
    QString getUser_Type() const { return m_userType; }
    QString getDisplaytime() const { return m_displaytime; }
    QString getFulltime() const { return m_fulltime; }
    QString getSendStatus() const { return m_sendStatus; }

public slots:
    void setIndex(const QString& value);
    void setUser_id(const QString& value);
    void setUser_name(const QString& value);
    void setMsg_type(const QString& value);
    void setMsg_date(const QString& value);
    void setMsg_content(const QString& value);
    void setFile_path(const QString& value);
    void setSndOrRcv(const QString& value);
    void setIcon_path(const QString& value);
    void setUnread(const QString& value);
    void setUser_Type(const QString& value);
    void setDisplaytime(const QString& value);
    void setFulltime(const QString& value);
    void setSendStatus(const QString& value);

signals:
    void isUser_IdChanged();
    void isUser_NameChanged();
    void isMsg_TypeChanged();
    void isMsg_DateChanged();
    void isMsg_ContentChanged();
    void isFile_PathChanged();
    void isSndOrRcvChanged();
    void isIndexChanged();
    void isIcon_PathChanged();
    void isUnreadChanged();
    void isUser_TypeChanged();
    // Notifies for Displaytime, although the name leaves out "time"; a handler must connect to
    // this exact name.
    void isDisplayChanged();
    void isFulltimeChanged();
    void isSendStatusChanged();

private:
    // Comes from index_msg, the key column of msgListTable.
    QString m_index;
    QString m_userId;
    // The group decoder sets this to empty text; the other two take it from the cell after the
    // twelve message columns.
    QString m_userName;
    QString m_msgType;
    // Display text derived from the stamp in m_fulltime: a message from today shows as hh:mm, one
    // from yesterday (day difference -1) as hh:mm:ss/dd.MM.yyyy. The two forms do not sort by
    // time.
    QString m_msgDate;
    QString m_msgContent;
    QString m_filePath;
    QString m_sndOrRcv;
    // Group rows take the message's own fromicon cell (offset 9), the other decoders the cell at
    // offset 13.
    QString m_iconPath;
    // The text "1" marks an unread row; the conversation summary counts exactly that value.
    QString m_unread;
    // Filled by getMsgFromSqlResult only; the friend and group decoders leave it empty.
    QString m_userType;
    QString m_displaytime;
    // The msgdate cell as stored. Setting it does not refresh m_msgDate, so a new stamp needs both
    // setters.
    QString m_fulltime;
    // The status cell, where "1" means still being sent. getMsgFromSqlResult does not fill it.
    QString m_sendStatus;
};

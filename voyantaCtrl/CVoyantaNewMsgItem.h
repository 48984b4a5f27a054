// One entry of the notification centre: one per kind, most recent first.
#pragma once

#include <QObject>
#include <QString>

// Held by pointer, as a QObject cannot be copied. The kind is the property itemtype, though its
// accessors are getType and setType.
class CVoyantaNewMsgItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString itemtext READ getItemtext WRITE setItemtext NOTIFY ItemtextChanged)
    Q_PROPERTY(int itemtype READ getType WRITE setType NOTIFY ItemtypeChanged)

public:
    explicit CVoyantaNewMsgItem(QObject* parent = nullptr);
    ~CVoyantaNewMsgItem() override;

    QString getItemtext() const { return m_itemtext; }
    int getType() const { return m_itemtype; }

public slots:
    void setItemtext(const QString& text);
    void setType(int type);

signals:
    void ItemtextChanged();
    void ItemtypeChanged();

private:
    QString m_itemtext;
    // Stays -1 until setType is called, which tells an entry not yet filled in.
    int m_itemtype = -1;
};

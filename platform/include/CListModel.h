// Host framework: generic list model and item for QML lists.
//
// An item carries its fields in the order they were pushed. QML delegates
// see field i under the role name "field<i>" ("field0", "field1", ...) and,
// when the model was given names with setFieldNames(), under those names too.
// Qt::DisplayRole gives field 0.
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

enum DATA_TYPE {
    DATA_TYPE_INT = 0,
    DATA_TYPE_STRING = 1, // UTF-16 buffer, length in characters
    DATA_TYPE_BOOL = 2,
};

class CListItem
{
public:
    CListItem() = default;
    virtual ~CListItem() = default;

    // Appends one field. DATA_TYPE_STRING: `data` is a UTF-16 buffer of
    // `length` characters (a negative length: the buffer is NUL-terminated);
    // DATA_TYPE_INT / DATA_TYPE_BOOL: `data` points to an int. A null `data`
    // or an unknown type still appends a field (empty), so that the fields
    // after it keep their positions.
    void pushData(DATA_TYPE type, const void* data, int length);

    int count() const { return m_fields.size(); }
    QVariant data(int field) const { return m_fields.value(field); }
    QString text(int field) const { return m_fields.value(field).toString(); }

private:
    // Held in place (a QList would allocate every QVariant on its own).
    QVector<QVariant> m_fields;
};

class CListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // First role of the "field<i>" roles; named roles follow them.
    static constexpr int FieldRole = Qt::UserRole + 1;

    explicit CListModel(int fieldCount, QObject* parent = nullptr);
    ~CListModel() override;

    int fieldCount() const { return m_fieldCount; }
    // Extra role names for the fields, in field order; resets the model so
    // that views pick the new roles up.
    void setFieldNames(const QStringList& names);
    QStringList fieldNames() const { return m_fieldNames; }

    // Takes ownership of the item. A null item is ignored.
    void addItem(CListItem* item);
    // Deletes every item.
    void removeAll();
    int count() const { return m_items.size(); }
    const CListItem* item(int row) const { return m_items.value(row); }

    // Field `field` of row `row`; an invalid QVariant outside the model.
    Q_INVOKABLE QVariant get(int row, int field) const;
    Q_INVOKABLE QString text(int row, int field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    int m_fieldCount;
    QStringList m_fieldNames;
    QList<CListItem*> m_items;
};

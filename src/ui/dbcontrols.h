#pragma once

#include "data/datasetmodel.h"
#include "data/table.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

class QButtonGroup;
class QToolButton;

namespace tarvona::ui {

// Ties one control to one field of a dataset: the control shows the current row, its first change
// puts the dataset into edit, and the typed value is written when the control is left and before
// any post.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget* control, data::Table* table, const QString& field, std::function<QVariant()> read,
              std::function<void(const QVariant&)> show);

    data::Table* table() const { return m_table; }
    const QString& field() const { return m_field; }
    bool pending() const { return m_pending; }

    // The user changed the control; returns false when the dataset refused to start an edit.
    bool edited();
    // Writes a pending change into the field (throws on a value the field refuses).
    void commit();
    // Shows the field's current value again, dropping a pending change.
    void refresh();

    // Converts typed text to the field's type: money, integer, date, time or text.
    static QVariant parseText(const data::Table& table, const QString& field, const QString& text);
    static QString formatValue(const QVariant& v);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_control;
    QPointer<data::Table> m_table;
    QString m_field;
    std::function<QVariant()> m_read;
    std::function<void(const QVariant&)> m_show;
    bool m_pending = false;
    bool m_showing = false;
};

class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    DbEdit(data::Table* table, const QString& field, QWidget* parent = nullptr);
    void setUpperCase(bool on) { m_upper = on; }
    FieldLink* link() const { return m_link; }

private:
    FieldLink* m_link;
    bool m_upper = false;
};

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    DbMemo(data::Table* table, const QString& field, QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }

private:
    FieldLink* m_link;
};

// Free text, or (listOnly) one of the items.
class DbComboBox : public QComboBox {
    Q_OBJECT
public:
    DbComboBox(data::Table* table, const QString& field, bool listOnly, QWidget* parent = nullptr);
    void setUpperCase(bool on) { m_upper = on; } // free text only
    FieldLink* link() const { return m_link; }

private:
    FieldLink* m_link;
    bool m_upper = false;
};

// Radio buttons bound to a one-letter code: items[i] is shown, values[i] is stored.
class DbRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    DbRadioGroup(data::Table* table, const QString& field, const QString& title, const QStringList& items,
                 const QStringList& values, QWidget* parent = nullptr);
    FieldLink* link() const { return m_link; }
    int itemIndex() const;
    void setItemIndex(int i); // as a click: edits the dataset

signals:
    void changed(int index);

private:
    QButtonGroup* m_group;
    QStringList m_values;
    FieldLink* m_link;
};

class DbText : public QLabel {
    Q_OBJECT
public:
    DbText(data::Table* table, const QString& field, QWidget* parent = nullptr,
           std::function<QString(const QVariant&)> format = {});

private:
    QPointer<data::Table> m_table;
    QString m_field;
    std::function<QString(const QVariant&)> m_format;
};

// A grid over the dataset that follows its cursor and moves it when a row is chosen.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    DbGrid(data::Table* table, QVector<data::DatasetModel::Column> columns, QWidget* parent = nullptr);
    data::DatasetModel* datasetModel() const { return m_model; }
    // Cells edited in place (double click, F2 or typing); refusals shown through the prompt service.
    void setEditable(bool on);

protected:
    // Up, PgUp and Ctrl+Home reach rows above the first one held; Ctrl+End the last row of all.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void followCursor();
    bool fetchAbove(int rows); // reads pages above until `rows` rows are held above the current one
    data::DatasetModel* m_model;
    bool m_syncing = false;
};

// The standard record bar: first, prior, next, last, insert, delete, edit, post, cancel, refresh.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DbNavigator(data::Table* table, QWidget* parent = nullptr);
    QToolButton* button(const QString& name) const; // "first", "prior", ... by objectName suffix
    // Where the focus goes after a button: a button disabled by its own action would pass the
    // focus on to whatever follows it (a Sair that a stray Enter then presses).
    void setFocusTarget(QWidget* target) { m_target = target; }

private:
    void updateButtons();
    QPointer<data::Table> m_table;
    QPointer<QWidget> m_target;
    QList<QToolButton*> m_buttons;
};

} // namespace tarvona::ui

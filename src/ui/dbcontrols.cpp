#include "ui/dbcontrols.h"

#include "core/formats.h"
#include "core/money.h"
#include "ui/guard.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tarvona::ui {

using data::DsState;
using data::Table;

// The link is a child of its control and is destroyed with it. The table is held by a QPointer,
// which turns null if the table goes first.
FieldLink::FieldLink(QWidget* control, Table* table, const QString& field, std::function<QVariant()> read,
                     std::function<void(const QVariant&)> show)
    : QObject(control), m_control(control), m_table(table), m_field(field), m_read(std::move(read)),
      m_show(std::move(show)) {
    control->installEventFilter(this);
    // During an edit, pending typing survives this signal. Once the table is closed or back in
    // Browse, that typing has no edit to go into, so the stored value is shown again.
    connect(table, &Table::dataChanged, this, [this] {
        if (!m_pending || !m_table->active() || m_table->state() == DsState::Browse)
            refresh();
    });
    // A notification raised by commit()'s own setValue() finds m_pending still set, so it does not
    // rewrite the control.
    connect(table, &Table::fieldChanged, this, [this](int index) {
        if (!m_pending && index == m_table->fieldIndex(m_field))
            refresh();
    });
    // Before a post the typed text must be in the field; a refused value stops the post.
    connect(table, &Table::updateRecord, this, [this] { commit(); });
    // This runs the show function before the owning control has stored its m_link, which is why
    // the controls connect their change signals only after creating the link.
    refresh();
}

bool FieldLink::edited() {
    // Filling a control can fire the same signal as typing, as setPlainText() does with
    // textChanged. Such a change is accepted without starting an edit.
    if (m_showing)
        return true;
    if (!m_table || !m_table->active())
        return false;
    // Pending before the edit starts, so the edit's own notification does not wipe the typing.
    m_pending = true;
    const bool ok = guarded([this] {
        if (m_table->state() == DsState::Browse)
            m_table->edit();
    });
    // The dataset did not enter edit: the control goes back to the stored value and what was just
    // typed is dropped.
    if (!ok) {
        refresh();
        return false;
    }
    return true;
}

void FieldLink::commit() {
    // With no open edit there is nothing to write to, so a leftover pending mark is cleared
    // without touching the field.
    if (!m_pending || !m_table || !m_table->active() || m_table->state() == DsState::Browse) {
        m_pending = false;
        return;
    }
    // The mark is cleared only after the write. If the value is refused, the exception leaves
    // m_pending set and the typed text still counts as unsaved.
    m_table->setValue(m_field, m_read());
    m_pending = false;
}

void FieldLink::refresh() {
    m_pending = false;
    // The flag covers just the call to the show function, so signals the control sends from inside
    // it reach edited() while it is set. A closed table is shown as a null value.
    m_showing = true;
    m_show(m_table && m_table->active() ? m_table->value(m_field) : QVariant());
    m_showing = false;
}

// The event itself goes on to the control, so a refused value does not hold the focus.
bool FieldLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::FocusOut && m_pending)
        if (!guarded([this] { commit(); }))
            m_pending = true; // keep what was typed so it can be corrected
    return QObject::eventFilter(watched, event);
}

QVariant FieldLink::parseText(const Table& table, const QString& field, const QString& text) {
    return table.parseText(field, text);
}

QString FieldLink::formatValue(const QVariant& v) {
    return data::DatasetModel::display(v);
}

// ---------------------------------------------------------------------------------------------

DbEdit::DbEdit(Table* table, const QString& field, QWidget* parent) : QLineEdit(parent) {
    m_link = new FieldLink(
        this, table, field, [this, table, field] { return FieldLink::parseText(*table, field, text()); },
        [this, table, field](const QVariant& v) {
            setText(Table::formatValue(v, table->displayFormat(field)));
        });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_upper && t != t.toUpper()) {
            const int pos = cursorPosition();
            setText(t.toUpper());
            setCursorPosition(pos);
        }
        m_link->edited();
    });
}

DbMemo::DbMemo(Table* table, const QString& field, QWidget* parent) : QPlainTextEdit(parent) {
    m_link = new FieldLink(
        this, table, field, [this] { return QVariant(toPlainText()); },
        [this](const QVariant& v) { setPlainText(v.toString()); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] { m_link->edited(); });
}

DbComboBox::DbComboBox(Table* table, const QString& field, bool listOnly, QWidget* parent)
    : QComboBox(parent) {
    setEditable(!listOnly);
    m_link = new FieldLink(
        this, table, field, [this] { return QVariant(currentText()); },
        [this](const QVariant& v) {
            const int i = findText(v.toString());
            if (isEditable())
                setEditText(v.toString());
            else
                setCurrentIndex(i);
        });
    if (listOnly)
        connect(this, &QComboBox::activated, this, [this] {
            if (m_link->edited())
                guarded([this] { m_link->commit(); });
        });
    else {
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
            if (m_upper && t != t.toUpper()) {
                const int pos = lineEdit()->cursorPosition();
                lineEdit()->setText(t.toUpper());
                lineEdit()->setCursorPosition(pos);
            }
        });
        connect(this, &QComboBox::currentTextChanged, this, [this] { m_link->edited(); });
    }
}

DbRadioGroup::DbRadioGroup(Table* table, const QString& field, const QString& title, const QStringList& items,
                           const QStringList& values, QWidget* parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_values(values) {
    auto* lay = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(QStringLiteral("%1_%2").arg(field).arg(i));
        m_group->addButton(b, i);
        lay->addWidget(b);
    }
    m_link = new FieldLink(
        this, table, field,
        [this] { return itemIndex() < 0 ? QVariant() : QVariant(m_values.value(itemIndex())); },
        [this](const QVariant& v) {
            const int i = v.isNull() ? -1 : static_cast<int>(m_values.indexOf(v.toString()));
            m_group->setExclusive(false);
            for (QAbstractButton* b : m_group->buttons())
                b->setChecked(m_group->id(b) == i);
            m_group->setExclusive(true);
        });
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_link->edited() && guarded([this] { m_link->commit(); }))
            emit changed(id);
    });
}

int DbRadioGroup::itemIndex() const {
    return m_group->checkedId();
}

// An index without a button is ignored, and so is a disabled button, since click() does nothing on
// one.
void DbRadioGroup::setItemIndex(int i) {
    if (QAbstractButton* b = m_group->button(i))
        b->click();
}

DbText::DbText(Table* table, const QString& field, QWidget* parent,
               std::function<QString(const QVariant&)> format)
    : QLabel(parent), m_table(table), m_field(field), m_format(std::move(format)) {
    auto show = [this] {
        const QVariant v = m_table && m_table->active() ? m_table->value(m_field) : QVariant();
        setText(m_format ? m_format(v)
                         : Table::formatValue(v, m_table ? m_table->displayFormat(m_field) : QString()));
    };
    connect(table, &Table::dataChanged, this, show);
    connect(table, &Table::fieldChanged, this, show);
    show();
}

DbGrid::DbGrid(Table* table, QVector<data::DatasetModel::Column> columns, QWidget* parent)
    : QTableView(parent), m_model(new data::DatasetModel(table, std::move(columns), this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &data::DatasetModel::currentRowChanged, this, [this] { followCursor(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followCursor(); });
    connect(m_model, &data::DatasetModel::refused, this,
            [](const QString& message) { guarded([&] { refuse(message); }); });
    // The scroll bar at its top asks for the rows above, as its bottom asks for the rows below.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        if (verticalScrollBar()->sliderPosition() <= verticalScrollBar()->minimum() &&
            m_model->canFetchBefore())
            QMetaObject::invokeMethod(
                this, [this] { guarded([this] { m_model->fetchBefore(); }); }, Qt::QueuedConnection);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        if (m_syncing || !cur.isValid())
            return;
        data::Table* t = m_model->table();
        guarded([&] { t->moveToWindowIndex(cur.row()); });
    });
    followCursor();
}

void DbGrid::setEditable(bool on) {
    m_model->setEditable(on);
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

// Rows added above push the current one down, so its row number tells how many are held before it.
// Asked for 20 from row 0, with pages of 15, it reads two: the row becomes 15, then 30. With no
// current row, counting starts at 0.
bool DbGrid::fetchAbove(int rows) {
    return guarded([&] {
        while (m_model->canFetchBefore() && std::max(currentIndex().row(), 0) < rows) {
            const int held = m_model->rowCount();
            m_model->fetchBefore();
            if (m_model->rowCount() <= held)
                break; // the window was trimmed and reset: the cursor's row is where it was
        }
    });
}

// The base class can only move among the rows the model holds, so pages above are read before it
// is called. Outside Browse no page is read and the table is not sent to its ends from here.
QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    data::Table* t = m_model->table();
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (t && t->active() && t->state() == DsState::Browse) {
        // The ends of the dataset may lie outside the rows held, so the table itself is moved and
        // the index returned is the row its cursor has in the model. The column is kept.
        if ((action == MoveHome && ctrl) || (action == MoveEnd && ctrl)) {
            guarded([&] { action == MoveHome ? t->first() : t->last(); });
            return m_model->index(m_model->currentRow(), std::max(currentIndex().column(), 0));
        }
        // Page Up needs a screenful above: a viewport of 300 with rows of 20 asks for 15. The
        // inner maximum avoids dividing by zero when there is no row to measure.
        if (action == MoveUp || action == MovePrevious)
            fetchAbove(1);
        else if (action == MovePageUp)
            fetchAbove(std::max(1, viewport()->height() / std::max(1, rowHeight(0))));
    }
    return QTableView::moveCursor(action, modifiers);
}

void DbGrid::wheelEvent(QWheelEvent* event) {
    // Already at the top, an upward turn of the wheel has nothing left to scroll, so it reads the
    // page above first.
    if (event->angleDelta().y() > 0 && verticalScrollBar()->value() <= verticalScrollBar()->minimum() &&
        m_model->canFetchBefore())
        guarded([this] { m_model->fetchBefore(); });
    QTableView::wheelEvent(event);
}

void DbGrid::followCursor() {
    const int row = m_model->currentRow();
    // Set before any selection changes, so that the handler in the constructor ignores them.
    m_syncing = true;
    // A search typed key by key moves the cursor once per key: the rows shown after it are read
    // when the grid lays out, once for the last move.
    const bool deferred = m_model->fetchDeferred();
    m_model->setFetchDeferred(true);
    if (row >= 0) {
        // The same row stays as it is, so a cell being edited keeps its editor.
        if (currentIndex().row() != row || !selectionModel()->isRowSelected(row, {}))
            selectRow(row);
        scrollTo(m_model->index(row, std::max(currentIndex().column(), 0)));
    } else {
        clearSelection();
    }
    // The earlier setting is put back rather than switched off, so a caller that had already
    // deferred reading keeps it deferred.
    m_model->setFetchDeferred(deferred);
    m_syncing = false;
}

DbNavigator::DbNavigator(Table* table, QWidget* parent) : QWidget(parent), m_table(table) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    struct Def {
        const char* name;
        const char* text;
        const char* hint;
        std::function<void(Table*)> run;
    };
    const Def defs[] = {
        {"first", "|<", "Primeiro", [](Table* t) { t->first(); }},
        {"prior", "<", "Anterior", [](Table* t) { t->prior(); }},
        {"next", ">", "Próximo", [](Table* t) { t->next(); }},
        {"last", ">|", "Último", [](Table* t) { t->last(); }},
        {"insert", "+", "Incluir", [](Table* t) { t->insert(); }},
        {"delete", "-", "Excluir",
         [](Table* t) {
             if (Prompt::yesDestroys(QStringLiteral("Excluir o registro?")))
                 t->remove();
         }},
        {"edit", "^", "Alterar", [](Table* t) { t->edit(); }},
        {"post", "✓", "Gravar", [](Table* t) { t->post(); }},
        {"cancel", "x", "Cancelar", [](Table* t) { t->cancel(); }},
        {"refresh", "↻", "Atualizar", [](Table* t) { t->refresh(); }},
    };
    for (const Def& d : defs) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nav_") + QLatin1String(d.name));
        b->setText(QString::fromUtf8(d.text));
        b->setToolTip(QString::fromUtf8(d.hint));
        auto run = d.run;
        connect(b, &QToolButton::clicked, this, [this, run] {
            if (m_table)
                guarded([&] { run(m_table); });
            if (m_target && m_target->isVisible())
                m_target->setFocus(Qt::OtherFocusReason);
        });
        lay->addWidget(b);
        m_buttons << b;
    }
    connect(table, &Table::dataChanged, this, [this] { updateButtons(); });
    updateButtons();
}

QToolButton* DbNavigator::button(const QString& name) const {
    return findChild<QToolButton*>(QStringLiteral("nav_") + name);
}

// Moving, inserting, deleting and refreshing need Browse; post and cancel need an open edit, so
// the two groups are not enabled together. On the first of several rows, first and prior are off
// while next and last stay on. Testing browse first keeps a missing or closed table from being
// asked for its position.
void DbNavigator::updateButtons() {
    const bool active = m_table && m_table->active();
    const bool browse = active && m_table->state() == DsState::Browse;
    const bool editing = active && !browse;
    button(QStringLiteral("first"))->setEnabled(browse && !m_table->bof());
    button(QStringLiteral("prior"))->setEnabled(browse && !m_table->bof());
    button(QStringLiteral("next"))->setEnabled(browse && !m_table->eof());
    button(QStringLiteral("last"))->setEnabled(browse && !m_table->eof());
    button(QStringLiteral("insert"))->setEnabled(browse);
    button(QStringLiteral("delete"))->setEnabled(browse && !m_table->isEmpty());
    button(QStringLiteral("edit"))->setEnabled(browse && !m_table->isEmpty());
    button(QStringLiteral("post"))->setEnabled(editing);
    button(QStringLiteral("cancel"))->setEnabled(editing);
    button(QStringLiteral("refresh"))->setEnabled(browse);
}

} // namespace tarvona::ui

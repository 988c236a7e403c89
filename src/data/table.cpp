#include "data/table.h"

#include <firebird/Interface.h>

#include <algorithm>

namespace tarvona::data {

Table::Table(Database& db, const QString& tableName, const QStringList& orderColumns, QObject* parent)
    : QObject(parent), m_db(db), m_table(tableName.toUpper()), m_order(orderColumns),
      m_win([this](const Row& r) { return rowId(r); }) {
    m_db.addRollbackListener(this, [this] { onRollback(); });
}

Table::~Table() {
    m_db.removeRollbackListener(this);
}

void Table::requireActive() const {
    if (m_state == DsState::Inactive)
        throw DbError(QStringLiteral("A tabela %1 não está aberta.").arg(m_table));
}

void Table::checkBrowseMode() {
    requireActive();
    if (editing())
        post();
}

// Runs once, as the column list outlives close(). The SELECT is not opened here; its statement
// only supplies the column descriptions. The order columns are then resolved to positions, which
// keyOf and the identity use.
void Table::describeColumns() {
    if (!m_cols.isEmpty())
        return;
    Statement& s = m_db.statement(QStringLiteral("SELECT * FROM %1").arg(m_table));
    m_cols = s.columns();
    m_orderIdx.clear();
    for (const QString& o : std::as_const(m_order)) {
        const int i = fieldIndex(o);
        if (i < 0)
            throw DbError(QStringLiteral("Campo de ordem %1 inexistente em %2").arg(o, m_table));
        m_orderIdx << i;
    }
}

QStringList Table::fieldNames() const {
    QStringList names;
    for (const auto& c : m_cols)
        names << c.name;
    return names + m_calcNames;
}

// Stored columns come first and calculated ones after them, the same numbering as a row's values:
// with 25 stored columns, the first calculated field is 25. An unknown name gives -1.
int Table::fieldIndex(const QString& field) const {
    for (int i = 0; i < m_cols.size(); ++i)
        if (m_cols[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_calcNames.size(); ++i)
        if (m_calcNames[i].compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(m_cols.size()) + i;
    return -1;
}

const ColumnInfo& Table::fieldInfo(const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    return i < m_cols.size() ? m_cols[i] : m_calcInfo[i - m_cols.size()];
}

// Describes a calculated field as if it were a column, so formatting and conversion treat both
// alike. Money is a 64-bit integer with scale -2, the mark the other methods look for. Add the
// fields before opening: a row gets its calculated places when it is read.
void Table::addCalculatedField(const QString& name, FieldType type, int size) {
    ColumnInfo c;
    c.name = name;
    switch (type) {
    case FieldType::Text:
        c.type = SQL_VARYING;
        c.charLength = size > 0 ? static_cast<unsigned>(size) : 32765;
        break;
    case FieldType::Integer:
        c.type = SQL_INT64;
        break;
    case FieldType::Money:
        c.type = SQL_INT64;
        c.scale = -2;
        break;
    case FieldType::Date:
        c.type = SQL_TYPE_DATE;
        break;
    case FieldType::Time:
        c.type = SQL_TYPE_TIME;
        break;
    case FieldType::DateTime:
        c.type = SQL_TIMESTAMP;
        break;
    }
    m_calcNames << name;
    m_calcInfo << c;
}

void Table::setDisplayFormat(const QString& field, const QString& format) {
    m_formats[field.toUpper()] = format;
}

QString Table::displayFormat(const QString& field) const {
    return displayFormat(fieldIndex(field));
}

// A format set for the field wins; without one, an integer type with two decimals is shown as
// money and anything else has no format.
QString Table::displayFormat(int i) const {
    if (i < 0)
        return {};
    const ColumnInfo& c = i < m_cols.size() ? m_cols[i] : m_calcInfo[i - m_cols.size()];
    const auto it = m_formats.constFind(c.name.toUpper());
    if (it != m_formats.cend())
        return *it;
    const bool money = (c.type == SQL_SHORT || c.type == SQL_LONG || c.type == SQL_INT64) && c.scale == -2;
    return money ? kMoneyFormat : QString();
}

QString Table::displayText(const QString& field) const {
    return formatValue(value(field), displayFormat(field));
}

QVariant Table::parseText(const QString& field, const QString& text) const {
    if (text.trimmed().isEmpty())
        return {};
    return parseFieldText(fieldInfo(field), field, displayFormat(field), text);
}

void Table::calc(Row& r) {
    if (m_calcNames.isEmpty() || onCalcFields.hooks.empty())
        return;
    // The hooks see the row being calculated as the current one; it stays where it is (a row of the
    // window or one still being read), so nothing a hook does can move it.
    Row* const saved = m_calcRow;
    // While this is set, value and setValue work on this row. The earlier one is put back even
    // after an exception, so calculations can nest.
    m_calcRow = &r;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_calcRow = saved;
        throw;
    }
    m_calcRow = saved;
}

void Table::notifyData() {
    if (m_controlsDisabled)
        m_pendingNotify = true;
    else
        emit dataChanged();
}

// While controls are disabled, changes are only noted, and enableControls reports them later.
void Table::notifyLayout() {
    if (m_controlsDisabled)
        m_pendingLayout = true;
    else
        emit layoutReset();
}

void Table::enableControls() {
    // Calls to disable can nest, and only the last enable sends anything: many changes in between
    // become one reset and one data signal. The reset goes first, so views know the rows before
    // they re-read values.
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0) {
        if (m_pendingLayout)
            emit layoutReset();
        if (m_pendingLayout || m_pendingNotify)
            emit dataChanged();
        m_pendingLayout = m_pendingNotify = false;
    }
}

void Table::scrolled() {
    // The hook runs before the signal, so views already see what it changed.
    afterScroll(*this);
    notifyData();
}

// ---------------------------------------------------------------------------------------------

void Table::open() {
    if (active())
        return;
    beforeOpen(*this);
    describeColumns();
    m_state = DsState::Browse;
    try {
        loadFirstPage();
    } catch (...) {
        m_state = DsState::Inactive;
        m_win.clear();
        throw;
    }
    m_bof = true;
    m_eof = m_win.isEmpty();
    afterOpen(*this);
    scrolled();
}

void Table::close() {
    if (!active())
        return;
    beforeClose(*this);
    m_state = DsState::Inactive;
    m_win.clear();
    m_bof = m_eof = true;
    notifyLayout();
    notifyData();
}

void Table::refresh() {
    checkBrowseMode();
    if (m_win.cursor() < 0) {
        loadFirstPage();
    } else {
        const Row cur = m_win.current();
        loadAround(cur.key, rowId(cur));
    }
    m_bof = m_eof = m_win.isEmpty();
    notifyData();
}

void Table::first() {
    checkBrowseMode();
    if (m_win.hasBefore() || m_win.isEmpty())
        loadFirstPage();
    m_win.setCursor(m_win.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_win.isEmpty();
    scrolled();
}

void Table::last() {
    checkBrowseMode();
    if (m_win.hasAfter() || m_win.isEmpty())
        loadLastPage();
    m_win.setCursor(m_win.size() - 1);
    m_eof = true;
    m_bof = m_win.isEmpty();
    scrolled();
}

void Table::next() {
    checkBrowseMode();
    if (m_eof)
        return;
    m_bof = false;
    if (m_win.cursor() + 1 < m_win.size() || extendAfter())
        m_win.setCursor(m_win.cursor() + 1);
    else
        m_eof = true;
    scrolled();
}

void Table::prior() {
    checkBrowseMode();
    if (m_bof)
        return;
    m_eof = false;
    if (m_win.cursor() > 0 || extendBefore())
        m_win.setCursor(m_win.cursor() - 1);
    else
        m_bof = true;
    scrolled();
}

void Table::moveToWindowIndex(int index) {
    checkBrowseMode();
    if (index < 0 || index >= m_win.size() || index == m_win.cursor())
        return;
    m_win.setCursor(index);
    m_bof = m_eof = false;
    scrolled();
}

void Table::fetchMoreAfter() {
    requireActive();
    extendAfter();
}

void Table::fetchMoreBefore() {
    requireActive();
    extendBefore();
}

QVariant Table::windowValue(int row, int column) const {
    if (row < 0 || row >= m_win.size() || column < 0 || column >= m_win[row].values.size())
        return {};
    return m_win[row].values[column];
}

// ---------------------------------------------------------------------------------------------

void Table::insert() {
    checkBrowseMode();
    beforeInsert(*this);
    Row r;
    r.values.resize(m_cols.size() + m_calcNames.size());
    r.inOrder = false;
    const int pos = m_win.cursor() < 0 ? 0 : m_win.cursor();
    m_savedCur = m_win.cursor();
    m_win.insert(pos, r);
    m_win.setCursor(pos);
    m_state = DsState::Insert;
    m_dirty.fill(false, m_cols.size());
    m_bof = m_eof = false;
    notifyLayout();
    afterInsert(*this);
    scrolled();
}

void Table::append() {
    checkBrowseMode();
    beforeInsert(*this);
    if (m_win.hasAfter())
        loadLastPage();
    Row r;
    r.values.resize(m_cols.size() + m_calcNames.size());
    r.inOrder = false;
    m_savedCur = m_win.size() - 1;
    m_win.insert(m_win.size(), r);
    m_win.setCursor(m_win.size() - 1);
    m_state = DsState::Insert;
    m_dirty.fill(false, m_cols.size());
    m_bof = false;
    m_eof = true;
    notifyLayout();
    afterInsert(*this);
    scrolled();
}

void Table::edit() {
    requireActive();
    if (editing())
        return;
    if (m_win.isEmpty()) {
        insert();
        return;
    }
    beforeEdit(*this);
    m_saved = m_win.current();
    m_state = DsState::Edit;
    m_dirty.fill(false, m_cols.size());
    afterEdit(*this);
    notifyData();
}

bool Table::modified() const {
    return editing() && m_dirty.contains(true);
}

QVariant Table::value(const QString& field) const {
    const int i = fieldIndex(field);
    if (i < 0)
        throw DbError(QStringLiteral("Campo %1 não encontrado em %2.").arg(field, m_table));
    if (m_calcRow)
        return m_calcRow->values[i];
    if (!m_win.hasCurrent())
        return {};
    return m_win.current().values[i];
}

void Table::post() {
    requireActive();
    if (!editing())
        throw DbError(QStringLiteral("A tabela %1 não está em edição ou inclusão.").arg(m_table));
    emit updateRecord();
    beforePost(*this);
    // Worked on as a copy: the calculation hooks may read rows into the window meanwhile.
    Row r = m_win.current();
    if (m_state == DsState::Insert && !m_numbering.isEmpty())
        writeNumbered(r);
    else if (m_state == DsState::Insert)
        writeInsert(r);
    else
        writeUpdate(r);
    // The row keeps its place until the next re-read; its key now says where the server has it.
    r.key = keyOf(r);
    if (m_state == DsState::Insert || m_dirty.contains(true))
        r.inOrder = r.inOrder && m_state == DsState::Edit && r.key == m_saved.key;
    calc(r);
    m_win.current() = std::move(r);
    m_state = DsState::Browse;
    afterPost(*this);
    notifyData();
}

void Table::cancel() {
    requireActive();
    if (m_state == DsState::Browse)
        return;
    beforeCancel(*this);
    if (m_state == DsState::Insert) {
        dropInserted();
        m_bof = m_eof = m_win.isEmpty();
        notifyLayout();
    } else {
        m_win.current() = m_saved;
    }
    m_state = DsState::Browse;
    afterCancel(*this);
    notifyData();
}

void Table::remove() {
    requireActive();
    if (m_state == DsState::Insert) {
        cancel();
        return;
    }
    if (m_win.isEmpty())
        throw DbError(QStringLiteral("Não há registro para excluir em %1.").arg(m_table));
    beforeDelete(*this);
    if (m_state == DsState::Edit)
        m_win.current() = m_saved;
    writeRow(QStringLiteral("DELETE FROM %1").arg(m_table), {}, m_win.current().dbKey,
             identityOf(m_win.current()));
    m_state = DsState::Browse;
    m_win.remove(m_win.cursor());
    // The cursor stands on the following row, or on the last one.
    if (m_win.cursor() >= m_win.size() && !extendAfter())
        m_win.setCursor(m_win.size() - 1);
    if (m_win.isEmpty() && (m_win.hasBefore() || m_win.hasAfter()))
        loadLastPage();
    m_bof = m_eof = m_win.isEmpty();
    notifyLayout();
    afterDelete(*this);
    scrolled();
}

void Table::setFilter(const QString& condition) {
    if (condition == m_filter)
        return;
    // A pending row is posted, as before any re-read; a refused post leaves the condition as it was.
    if (m_filtered && active())
        checkBrowseMode();
    // With filtering off or the table closed the condition is only stored. Otherwise the table is
    // reopened, which runs the open and close hooks and puts the cursor on the first row; if the
    // new condition fails on the server, open throws and the table stays closed.
    m_filter = condition;
    if (m_filtered && active()) {
        close();
        open();
    }
}

void Table::setFiltered(bool on) {
    if (on == m_filtered)
        return;
    // A pending row is posted while the old setting still holds, since close() would drop it.
    if (active())
        checkBrowseMode();
    m_filtered = on;
    if (active()) {
        close();
        open();
    }
}

void Table::onRollback() {
    if (!active())
        return;
    // Attached again after the server went away: a row being typed keeps its values, to be posted
    // on the new attachment.
    if (m_db.reconnecting() && editing())
        return;
    // A row being inserted never reached the server.
    if (m_state == DsState::Insert)
        dropInserted();
    m_state = DsState::Browse;
    try {
        refresh();
    } catch (const DbError&) {
        m_win.clear();
        m_state = DsState::Inactive;
        notifyLayout();
    }
}

void Table::dropInserted() {
    if (m_win.hasCurrent())
        m_win.dropCurrent(m_savedCur);
}

} // namespace tarvona::data

#pragma once
// ado::Recordset: a client-side cursor. Every row is fetched when the recordset opens; moving,
// counting, paging, finding, sorting and filtering work on the rows held here. Changes
// (AddNew/Update/Delete) are sent to the server as statements with bound parameters, and a
// key the server generates is read back into the row.
//
// Values are kept as the server sent them (its text form, or raw bytes for binary columns),
// so a value read and written back is never changed by a conversion; Field::Value gives
// the runtime's Variant. The fetched rows lie in a few large blocks (not one allocation per
// row and value), which go back to the system when the recordset closes or goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/object_base.h"
#include "platform/base/variant.h"
#include "platform/data/ado_types.h"
#include "platform/data/row_block.h"

typedef struct st_mysql_res MYSQL_RES;

namespace ado {

class Command;
class Connection;
class Recordset;
namespace detail {
class Session;
struct Param;
}

// What the server told about one column.
struct ColumnInfo {
    std::string name;       // the name in the result
    std::string org_name;   // the column of the base table, empty for an expression
    std::string table;      // alias of the table in the query
    std::string org_table;  // the base table
    std::string db;
    int server_type = 0;    // the client library's field type
    unsigned flags = 0;
    unsigned charset = 0;   // 63: binary
    unsigned long length = 0;
    unsigned decimals = 0;
    int type = adEmpty;     // DataTypeEnum
};

// The field type code the ODBC driver gave for a column.
int ado_type_of(int server_type, unsigned flags, unsigned charset, unsigned long length);

class Field {
public:
    std::string Name() const;
    int Type() const;
    // Value of the current row: Null for SQL NULL (and for the zero date), otherwise by type:
    // Integer/Long/Double numbers, Single, Boolean for BIT(1), Date, String, Byte().
    vb::Variant Value() const;
    // Sets the value of the current row (starting an edit). Empty and Null store NULL; dates
    // may be given as text ("yyyy-mm-dd" or in the regional order), an invalid or empty date
    // text storing NULL. A value the column cannot take raises ErrorsOccurred.
    void Value(const vb::Variant& v);
    Field& operator=(const vb::Variant& v) {
        Value(v);
        return *this;
    }
    // Length in bytes of the current value; 0 for NULL.
    std::int64_t ActualSize() const;
    std::int64_t DefinedSize() const;
    // The next `length` bytes of the value (text for text columns, Byte() for binary ones),
    // continuing where the last call on this field and row stopped; Null past the end.
    vb::Variant GetChunk(std::int64_t length) const;
    // Appends to the value; the first call after a move or on another field replaces it.
    void AppendChunk(const vb::Variant& data);
    vb::Variant OriginalValue() const;

    // Our own: the value exactly as the server sent it (nullopt for NULL): numbers and dates
    // in the server's text form ("12.50", "2024-01-31 10:00:00"), binary values as bytes.
    std::optional<std::string> raw() const;
    // The same without a copy, valid until the recordset moves, changes or closes.
    std::optional<std::string_view> raw_view() const;
    bool is_null() const { return !raw_view().has_value(); }
    const ColumnInfo& info() const;

private:
    friend class Recordset;
    Field(Recordset* rs, std::size_t index) : rs_(rs), index_(index) {}
    Recordset* rs_;
    std::size_t index_;
};

class Recordset : public vb::ObjectBase {
public:
    Recordset();
    ~Recordset() override;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    int CursorLocation = adUseClient;
    int CursorType = adOpenStatic;
    int LockType = adLockReadOnly;

    // Runs `source` on `connection` and fetches every row. Cursor type and options are taken
    // as given (all cursors are client-side and static here); the lock type decides whether
    // the rows may be changed.
    void Open(std::string_view source, Connection& connection, int cursor_type = adOpenUnspecified,
              int lock_type = adLockUnspecified, int options = adCmdUnspecified);
    // Runs the command (its connection, text and parameter values) and fetches every row; the
    // lock type decides whether the rows may be changed, as above. Requery runs the same text
    // with the same values again.
    void Open(Command& command, int cursor_type = adOpenUnspecified, int lock_type = adLockUnspecified,
              int options = adCmdUnspecified);
    void Close();
    int State() const;
    // Runs the source again and goes to the first row.
    void Requery(int options = adCmdUnspecified);

    bool BOF() const;
    // EOF is the C library's macro; the property is spelled EOF_ here.
    bool EOF_() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(std::int64_t records);

    std::int64_t RecordCount() const;
    std::int64_t AbsolutePosition() const;  // 1-based; adPosBOF / adPosEOF at the ends
    void AbsolutePosition(std::int64_t position);
    std::int64_t PageSize() const { return page_size_; }
    void PageSize(std::int64_t size);
    std::int64_t PageCount() const;
    std::int64_t AbsolutePage() const;
    void AbsolutePage(std::int64_t page);
    // Identity of the current row, valid while this recordset stays open.
    std::int64_t Bookmark() const;
    void Bookmark(std::int64_t bookmark);

    // Fields by position (from 0) or by name (without regard to case); error 3265 otherwise.
    std::size_t FieldCount() const { return columns_.size(); }
    Field& Fields(std::size_t index);
    Field& Fields(std::string_view name);
    Field& operator[](std::size_t index) { return Fields(index); }
    Field& operator[](std::string_view name) { return Fields(name); }

    // Criteria "Column op value" with op one of = <> < > <= >= LIKE; texts in '…', dates
    // in #…# or '…', LIKE with * or % wildcards at the ends. Moves to the first match from the
    // current row (after skipping `skip_records`), or to EOF/BOF when there is none.
    void Find(std::string_view criteria, std::int64_t skip_records = 0,
              int direction = adSearchForward);
    // "Column [ASC|DESC], …"; empty for the fetched order.
    std::string Sort() const { return sort_; }
    void Sort(std::string_view order);
    // Criteria joined by AND/OR (AND binding closer); empty shows every row.
    std::string Filter() const { return filter_; }
    void Filter(std::string_view criteria);

    void AddNew();
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const { return edit_mode_; }

private:
    friend class Field;
    friend class Command;
    // Takes rows a prepared statement fetched (values in the server's text form).
    void load_rows(std::shared_ptr<detail::Session> session, std::string source, std::vector<ColumnInfo> columns,
                   detail::RowBlock rows);
    using Value = std::optional<std::string>;

    void require_open() const;
    void require_current() const;
    void load(MYSQL_RES* res);
    void loaded();  // rows in place: open, first row current
    void rebuild_view();
    std::optional<std::string_view> current_value(std::size_t column) const;
    void set_current_value(std::size_t column, Value v);
    void leave_row();  // sends a pending edit before a move
    bool updatable_column(std::size_t column) const;
    std::string base_table_sql() const;
    void read_back_row(std::vector<Value>& row);
    void drop_rows() noexcept;

    // Rows by index: the fetched ones (block_), then those added. A row changed or added is
    // held whole in owned_ and stands for the fetched one.
    std::size_t row_count() const { return block_.size() + added_; }
    std::optional<std::string_view> cell(std::size_t row, std::size_t column) const;
    std::vector<Value> row_values(std::size_t row) const;

    std::shared_ptr<detail::Session> session_;
    std::string source_;
    // Values of the "?" markers when the rows came from a command.
    std::shared_ptr<std::vector<detail::Param>> source_params_;
    bool open_ = false;
    std::vector<ColumnInfo> columns_;
    std::vector<std::string> folded_names_;  // the column names in lower case, for Fields(name)
    std::vector<Field> fields_;
    detail::RowBlock block_;
    std::unordered_map<std::size_t, std::vector<Value>> owned_;
    std::size_t added_ = 0;
    std::vector<bool> deleted_;
    std::vector<std::size_t> view_;  // rows shown, in order
    std::int64_t pos_ = 0;           // index in view_; -1 BOF, view_.size() EOF
    std::int64_t page_size_ = 10;
    std::string sort_, filter_;

    int edit_mode_ = adEditNone;
    std::vector<Value> edit_values_;
    std::vector<bool> edited_;
    std::size_t edit_row_ = 0;

    mutable std::size_t chunk_column_ = SIZE_MAX;
    mutable std::size_t chunk_row_ = SIZE_MAX;
    mutable std::int64_t chunk_offset_ = 0;
    std::size_t append_column_ = SIZE_MAX;
};

}  // namespace ado

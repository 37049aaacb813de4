#pragma once
// ado::Command: a statement with "?" markers and typed parameters, run on a connection as a
// server-side prepared statement. Values never become part of the SQL text. With Prepared
// set the statement is prepared once and run again as often as wanted; otherwise each
// Execute prepares and releases its own, and one run without any value goes as plain text.
//
//   vb::Ref<ado::Command> cmd(new ado::Command);
//   cmd->ActiveConnection(db);
//   cmd->CommandText = "SELECT * FROM tbl_usuarios WHERE C_LOGIN = ?";
//   cmd->Parameters().Append(cmd->CreateParameter("login", ado::adVarChar, ado::adParamInput, 40, login));
//   auto rs = cmd->Execute();

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/object_base.h"
#include "platform/base/variant.h"
#include "platform/data/ado_types.h"
#include "platform/data/recordset.h"

namespace ado {

class Connection;
namespace detail {
class Statement;
struct Param;
}

class Parameter {
public:
    std::string Name;
    int Type = adEmpty;  // DataTypeEnum; adEmpty takes the type of the value
    int Direction = adParamInput;
    std::int64_t Size = 0;  // most characters (texts) or bytes (binary); 0: no limit
    vb::Variant Value;
};

class Parameters {
public:
    void Append(Parameter p) { items_.push_back(std::move(p)); }
    void Delete(std::size_t index);
    std::size_t Count() const { return items_.size(); }
    // By position (from 0) or by name (without regard to case); error 3265 otherwise.
    Parameter& Item(std::size_t index);
    Parameter& Item(std::string_view name);
    Parameter& operator[](std::size_t index) { return Item(index); }
    Parameter& operator[](std::string_view name) { return Item(name); }

private:
    std::vector<Parameter> items_;
};

class Command : public vb::ObjectBase {
public:
    Command();
    ~Command() override;

    std::string CommandText;
    int CommandTimeout = 30;
    // Prepared: the statement stays prepared on the server between runs.
    bool Prepared = false;

    // The connection must outlive the command's runs, as with a recordset's.
    void ActiveConnection(Connection& connection);
    Connection* ActiveConnection() const { return connection_; }

    Parameter CreateParameter(std::string name = {}, int type = adEmpty, int direction = adParamInput,
                              std::int64_t size = 0, vb::Variant value = {}) const;
    ado::Parameters& Parameters() { return parameters_; }

    // Runs the statement with the parameters' values (or, when `values` is given, with those
    // in marker order). A statement that yields rows gives an open, read-only recordset with
    // every row fetched; any other a closed one, `records_affected` receiving the rows it
    // changed. A count of values unlike the count of markers raises MissingParameters; a value
    // its parameter's type cannot take raises DataConversion.
    vb::Ref<Recordset> Execute(std::int64_t* records_affected = nullptr,
                               const std::vector<vb::Variant>* values = nullptr, int options = adCmdUnspecified);

    // Our own: the key the server generated for the last insert run through this command.
    std::uint64_t last_insert_id() const { return last_insert_id_; }

private:
    friend class Recordset;
    // With `borrow` the params point at the values' texts (see parameter_value): only for a run
    // that ends while the values live.
    std::vector<detail::Param> bound_values(const std::vector<vb::Variant>* values, bool borrow) const;
    detail::Statement& statement();
    // Runs a statement without values as text; nullptr when it is left to the prepared way.
    vb::Ref<Recordset> execute_as_text(std::int64_t* records_affected);

    Connection* connection_ = nullptr;
    ado::Parameters parameters_;
    std::unique_ptr<detail::Statement> statement_;
    const detail::Session* statement_session_ = nullptr;
    std::uint64_t last_insert_id_ = 0;
};

// The bound form of a value for a parameter of `type` (adEmpty: the value's own type). Null
// and Empty bind NULL. Raises DataConversion for a value the type cannot take (a text that is
// no date for a date, a text longer than `size` characters when size > 0). With `borrow` a
// text or byte array the value holds is pointed at, not copied: the value must then outlive
// the statement's run (a statement of thousands of values would copy each once more).
detail::Param parameter_value(int type, const vb::Variant& value, std::int64_t size = 0, bool borrow = false);

}  // namespace ado

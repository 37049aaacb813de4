#include "platform/data/command.h"

#include <mysql.h>

#include "platform/base/text.h"
#include "platform/data/ado_error.h"
#include "platform/data/connection.h"
#include "platform/data/session.h"

namespace ado {


void Parameters::Delete(std::size_t index) {
    if (index >= items_.size()) raise(ErrorValue::ItemNotFound, "ADODB.Parameters");
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

Parameter& Parameters::Item(std::size_t index) {
    if (index >= items_.size()) raise(ErrorValue::ItemNotFound, "ADODB.Parameters");
    return items_[index];
}

Parameter& Parameters::Item(std::string_view name) {
    for (auto& p : items_)
        if (vb::ascii_iequal(p.Name, name)) return p;
    raise(ErrorValue::ItemNotFound, "ADODB.Parameters");
}

Command::Command() = default;
Command::~Command() = default;

void Command::ActiveConnection(Connection& connection) {
    connection_ = &connection;
    statement_.reset();
}

Parameter Command::CreateParameter(std::string name, int type, int direction, std::int64_t size,
                                   vb::Variant value) const {
    Parameter p;
    p.Name = std::move(name);
    p.Type = type;
    p.Direction = direction;
    p.Size = size;
    p.Value = std::move(value);
    return p;
}

std::vector<detail::Param> Command::bound_values(const std::vector<vb::Variant>* values, bool borrow) const {
    std::vector<detail::Param> out;
    if (values) {
        out.reserve(values->size());
        for (std::size_t i = 0; i < values->size(); ++i) {
            const Parameter* p = i < parameters_.Count() ? &const_cast<ado::Parameters&>(parameters_).Item(i) : nullptr;
            out.push_back(parameter_value(p ? p->Type : adEmpty, (*values)[i], p ? p->Size : 0, borrow));
        }
        return out;
    }
    out.reserve(parameters_.Count());
    for (std::size_t i = 0; i < parameters_.Count(); ++i) {
        const Parameter& p = const_cast<ado::Parameters&>(parameters_).Item(i);
        // Only input values travel: the server's statements give nothing back through them.
        if (p.Direction != adParamInput && p.Direction != adParamUnknown)
            raise(ErrorValue::FeatureNotAvailable, "ADODB.Command");
        out.push_back(parameter_value(p.Type, p.Value, p.Size, borrow));
    }
    return out;
}

// With nothing to bind the statement goes as text, as a connection's own statements go: its
// rows arrive in the server's text form and are read as they come, where a prepared statement's
// come in binary and the client library turns every value of every row into that text (most of
// the reading of a large result). A text with "?" markers but no values fails to parse
// (nothing ran) and is left to the prepared way, which says that values are missing.
vb::Ref<Recordset> Command::execute_as_text(std::int64_t* records_affected) {
    if (!connection_ || connection_->State() != adStateOpen)
        raise(ErrorValue::InvalidConnection, "ADODB.Command");
    constexpr int parse_error = 1064;  // ER_PARSE_ERROR
    vb::Ref<Recordset> rs(new Recordset());
    try {
        rs->Open(CommandText, *connection_);
    } catch (const DatabaseError& e) {
        if (e.native_error() == parse_error && CommandText.find('?') != std::string::npos) return nullptr;
        throw;
    }
    if (rs->State() == adStateOpen) {
        if (records_affected) *records_affected = -1;
    } else {
        auto session = connection_->session();
        last_insert_id_ = mysql_insert_id(session->handle());
        if (records_affected) *records_affected = session->last_affected();
    }
    return rs;
}

detail::Statement& Command::statement() {
    if (!connection_ || connection_->State() != adStateOpen)
        raise(ErrorValue::InvalidConnection, "ADODB.Command");
    auto session = connection_->session();
    if (!Prepared || !statement_ || statement_->sql() != CommandText || statement_session_ != session.get()) {
        statement_ = std::make_unique<detail::Statement>(session, CommandText);
        statement_session_ = session.get();
    }
    return *statement_;
}

vb::Ref<Recordset> Command::Execute(std::int64_t* records_affected, const std::vector<vb::Variant>* values,
                                    int options) {
    (void)options;
    // The values (the caller's, or the parameters') outlive the run: their texts are borrowed.
    std::vector<detail::Param> params = bound_values(values, true);
    if (params.empty() && !Prepared)
        if (auto rs = execute_as_text(records_affected)) return rs;
    detail::Statement& st = statement();
    detail::Statement::Result result = st.run(params);
    if (!Prepared) statement_.reset();
    vb::Ref<Recordset> rs(new Recordset());
    if (result.has_rows) {
        rs->load_rows(connection_->session(), CommandText, std::move(result.columns), std::move(result.rows));
        if (records_affected) *records_affected = -1;
    } else {
        last_insert_id_ = result.insert_id;
        if (records_affected) *records_affected = result.affected;
    }
    return rs;
}

}  // namespace ado

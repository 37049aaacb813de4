#include "platform/data/ado_error.h"

namespace ado {

DatabaseError::DatabaseError(int number, std::string description, int native_error,
                             std::string sql_state)
    : vb::Error(number, std::move(description), "Microsoft OLE DB Provider for ODBC Drivers"),
      native_error_(native_error),
      sql_state_(std::move(sql_state)) {}

int native_error_of(const vb::Error& error) {
    auto* e = dynamic_cast<const DatabaseError*>(&error);
    return e ? e->native_error() : 0;
}

bool server_lost(const vb::Error& error) {
    const int n = native_error_of(error);
    return n >= 2000 && n < 3000;
}

ConnectFailure connect_failure(const vb::Error& error) {
    auto* e = dynamic_cast<const DatabaseError*>(&error);
    if (!e) return ConnectFailure::Other;
    switch (e->native_error()) {
    case 2002:  // CR_CONNECTION_ERROR
    case 2003:  // CR_CONN_HOST_ERROR
    case 2004:  // CR_IPSOCK_ERROR
    case 2005:  // CR_UNKNOWN_HOST
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST: the link closed before the server greeted
        return ConnectFailure::NoAnswer;
    case 2026:  // CR_SSL_CONNECTION_ERROR
        return e->description().find(no_tls_text) != std::string::npos ? ConnectFailure::NoTls
                                                                         : ConnectFailure::Certificate;
    case 1044:  // ER_DBACCESS_DENIED_ERROR
    case 1045:  // ER_ACCESS_DENIED_ERROR
    case 1130:  // ER_HOST_NOT_PRIVILEGED
    case 1251:  // ER_NOT_SUPPORTED_AUTH_MODE
    case 1698:  // ER_ACCESS_DENIED_NO_PASSWORD_ERROR
    case 2059:  // CR_AUTH_PLUGIN_CANNOT_LOAD: a method the link refuses (the password in clear)
    case 4151:  // ER_ACCOUNT_HAS_BEEN_LOCKED
        return ConnectFailure::AccountRefused;
    case 1049:  // ER_BAD_DB_ERROR
        return ConnectFailure::NoDatabase;
    default: return ConnectFailure::Other;
    }
}

std::string describe(ErrorValue number) {
    switch (number) {
    case ErrorValue::ProviderFailure: return "Unspecified error";
    case ErrorValue::ErrorsOccurred:
        return "Multiple-step operation generated errors. Check each status value.";
    case ErrorValue::NoCurrentRecord:
        return "Either BOF or EOF is True, or the current record has been deleted. Requested "
               "operation requires a current record.";
    case ErrorValue::ItemNotFound:
        return "Item cannot be found in the collection corresponding to the requested name or "
               "ordinal.";
    case ErrorValue::InvalidArgument:
        return "Arguments are of the wrong type, are out of acceptable range, or are in conflict "
               "with one another.";
    case ErrorValue::FeatureNotAvailable:
        return "Current Recordset does not support updating. This may be a limitation of the "
               "provider, or of the selected locktype.";
    case ErrorValue::ObjectClosed: return "Operation is not allowed when the object is closed.";
    case ErrorValue::ObjectOpen: return "Operation is not allowed when the object is open.";
    case ErrorValue::InvalidConnection:
        return "The connection cannot be used to perform this operation. It is either closed or "
               "invalid in this context.";
    case ErrorValue::DataConversion:
        return "Application uses a value of the wrong type for the current operation.";
    case ErrorValue::MissingParameters: return "No value given for one or more required parameters.";
    case ErrorValue::NoTransaction: return "No transaction is active.";
    case ErrorValue::NestedTransaction: return "Only one transaction can be active on this session.";
    }
    return {};
}

void raise(ErrorValue number, std::string source) {
    throw vb::Error(static_cast<int>(number), describe(number),
                    source.empty() ? std::string("ADODB.Recordset") : std::move(source));
}

}  // namespace ado

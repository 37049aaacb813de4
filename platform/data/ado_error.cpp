/*
 * Builds the data layer's errors and sorts them into causes a caller can act on. Server and client
 * library failures travel as DatabaseError, whose native number the classifying functions recover
 * by a cast from the vb::Error they are given; the layer's own failures go through raise, which
 * takes its text from describe and throws a plain vb::Error. The classifications are independent
 * of each other, so one error can satisfy several of them.
 */
#include "platform/data/ado_error.h"

#include <initializer_list>

namespace ado {

DatabaseError::DatabaseError(int number, std::string description, int native_error,
                             std::string sql_state)
    : vb::Error(number, std::move(description), "Microsoft OLE DB Provider for ODBC Drivers"),
      native_error_(native_error),
      sql_state_(std::move(sql_state)) {}

// An error of another class gives 0, the same as a DatabaseError built with native number 0, so 0
// alone does not tell the two apart.
int native_error_of(const vb::Error& error) {
    auto* e = dynamic_cast<const DatabaseError*>(&error);
    return e ? e->native_error() : 0;
}

bool account_refused(int code) {
    switch (code) {
    case 1045:  // ER_ACCESS_DENIED_ERROR: no such account (ended), or another password
    case 1130:  // ER_HOST_NOT_PRIVILEGED
    case 1698:  // ER_ACCESS_DENIED_NO_PASSWORD_ERROR
    case 4151:  // ER_ACCOUNT_HAS_BEEN_LOCKED
        return true;
    default: return false;
    }
}

// Goes by the number range alone, so it also holds for link failures that connect_failure names
// more closely: 2059 is true here and AccountRefused there. An error that is not the database's
// counts as 0 and gives false.
bool server_lost(const vb::Error& error) {
    const int n = native_error_of(error);
    return n >= 2000 && n < 3000;
}

// Takes the native number first; only 2026 needs the description as well, because that one number
// covers every TLS failure. Numbers not listed, and errors that are not a DatabaseError, end as
// Other.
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
    case 2026: {  // CR_SSL_CONNECTION_ERROR: the client library's (OpenSSL's) words say which
        const std::string& d = e->description();
        // True when any one of the phrases occurs anywhere in the description. The search is by
        // substring because the driver's prefix stands before the message, and it is
        // case-sensitive, so the phrases must keep the library's exact spelling.
        const auto says = [&](std::initializer_list<const char*> words) {
            for (const char* w : words)
                if (d.find(w) != std::string::npos) return true;
            return false;
        };
        // The tests run in order and the first match decides. This one looks for the shared
        // constant from the header, so the wording raised and the wording recognised have to stay
        // the same.
        if (says({no_tls_text})) return ConnectFailure::NoTls;
        if (says({"certificate has expired"})) return ConnectFailure::Expired;
        if (says({"certificate is not yet valid"})) return ConnectFailure::NotYetValid;
        if (says({"Validation of SSL server certificate failed", "hostname mismatch", "IP address mismatch"}))
            return ConnectFailure::WrongName;
        // OpenSSL releases differ in how they spell "self-signed", hence both forms.
        if (says({"unable to get local issuer certificate", "self-signed certificate", "self signed certificate",
                  "unable to verify the first certificate", "unable to get issuer certificate",
                  "certificate signature failure"}))
            return ConnectFailure::UnknownAuthority;
        // A server that offers only TLS 1.0 or 1.1 ends the handshake with an alert when the
        // client offers 1.2 and later; or the client finds no version in common.
        if (says({"alert internal error", "alert protocol version", "unsupported protocol", "no protocols available",
                  "wrong version number"}))
            return ConnectFailure::OldTls;
        // A TLS failure with none of the phrases above still gets a cause of its own rather than
        // Other.
        return ConnectFailure::Certificate;
    }
    // Wider than account_refused: 1044, 1251 and 2059 count here as well, since while connecting
    // they too mean that the account did not get in.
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
    // Reached only by a value that is not one of the enumerators, which gets an empty text.
    return {};
}

// Throws a plain vb::Error, even for ProviderFailure, so native_error_of gives 0 for it and
// connect_failure gives Other. An empty source becomes the recordset's name; other classes pass
// their own, as Command does.
void raise(ErrorValue number, std::string source) {
    throw vb::Error(static_cast<int>(number), describe(number),
                    source.empty() ? std::string("ADODB.Recordset") : std::move(source));
}

}  // namespace ado

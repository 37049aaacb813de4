#include "platform/data/ado_error.h"

namespace ado {

DatabaseError::DatabaseError(int number, std::string description, int native_error,
                             std::string sql_state)
    : vb::Error(number, std::move(description), "Microsoft OLE DB Provider for ODBC Drivers"),
      native_error_(native_error),
      sql_state_(std::move(sql_state)) {}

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

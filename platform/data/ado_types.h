/*
 * Plain constants for the data layer's calls and fields. The enums are unscoped, so their names
 * stand directly in namespace ado and convert to int without a cast, which is how Parameter holds
 * its Type and Direction.
 */
#pragma once
// The data-access component's enumerations, with the values the program passes.

namespace ado {

enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1,
                      adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2,
                    adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1 };
// All negative, so they cannot be confused with a record's position, which counts from 1.
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum SearchDirectionEnum { adSearchBackward = -1, adSearchForward = 1 };
// adAsyncFetch is a flag bit to be combined with a command type: adCmdText | adAsyncFetch is 33.
enum CommandTypeEnum { adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2,
                       adAsyncFetch = 32 };
enum FilterGroupEnum { adFilterNone = 0 };
// Command sends only adParamInput and adParamUnknown parameters; when it binds its own parameters,
// another direction raises FeatureNotAvailable.
enum ParameterDirectionEnum { adParamUnknown = 0, adParamInput = 1, adParamOutput = 2,
                              adParamInputOutput = 3, adParamReturnValue = 4 };
enum ExecuteOptionEnum { adExecuteNoRecords = 128 };

// Field types as the MySQL ODBC driver reported them to the program.
enum DataTypeEnum {
    // The default of Parameter::Type, and the type Command passes for a value that has no
    // parameter at its index.
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBoolean = 11,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

}  // namespace ado

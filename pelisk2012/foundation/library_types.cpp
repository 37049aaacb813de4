#include "pelisk2012/foundation/library_types.h"

namespace pelisk {
namespace {

constexpr EnumMemberInfo k_PrinterConstants[] = {
    {"cdlPDAllPages", 0},
    {"cdlPDCollate", 16},
    {"cdlPDDisablePrintToFile", 524288},
    {"cdlPDHelpButton", 2048},
    {"cdlPDHidePrintToFile", 1048576},
    {"cdlPDNoPageNums", 8},
    {"cdlPDNoSELECTion", 4},
    {"cdlPDNoWarning", 128},
    {"cdlPDPageNums", 2},
    {"cdlPDPrintSetup", 64},
    {"cdlPDPrintToFile", 32},
    {"cdlPDReturnDC", 256},
    {"cdlPDReturnDefault", 1024},
    {"cdlPDReturnIC", 512},
    {"cdlPDSELECTion", 1},
    {"cdlPDUseDevModeCopies", 262144},
};
constexpr EnumMemberInfo k_ErrorConstants[] = {
    {"cdlCancel", 32755},
};
constexpr EnumMemberInfo k_DlgMode[] = {
    {"Complete", 2},
    {"Partial", 1},
    {"FixedPartial", 0},
};
constexpr EnumMemberInfo k_wModeType[] = {
    {"OpenFile", 1},
    {"SaveFile", 2},
};
constexpr EnumMemberInfo k_OFNtype[] = {
    {"FILEDEFAULT", -1},
    {"ALLOWMULTISELECT", 512},
    {"CREATEPROMPT", 8192},
    {"ENABLEHOOK", 32},
    {"ENABLETEMPLATE", 64},
    {"ENABLETEMPLATEHANDLE", 128},
    {"EXPLORER", 524288},
    {"EXTENSIONDIFFERENT", 1024},
    {"FILEMUSTEXIST", 4096},
    {"HIDEREADONLY", 4},
    {"LONGNAMES", 2097152},
    {"NOCHANGEDIR", 8},
    {"NODEREFERENCELINKS", 1048576},
    {"NOLONGNAMES", 262144},
    {"NONETWORKBUTTON", 131072},
    {"NOREADONLYRETURN", 32768},
    {"NOTESTFILECREATE", 65536},
    {"NOVALIDATE", 256},
    {"OVERWRITEPROMPT", 2},
    {"PATHMUSTEXIST", 2048},
    {"READONLY", 1},
    {"SHAREAWARE", 16384},
    {"SHAREFALLTHROUGH", 2},
    {"SHARENOWARN", 1},
    {"SHAREWARN", 0},
    {"SHOWHELP", 16},
};
constexpr EnumMemberInfo k_CFType[] = {
    {"ANSIONLY", 1024},
    {"APPLY", 512},
    {"BITMAP", 2},
    {"PRINTERFONTS", 2},
    {"PRIVATEFIRST", 512},
    {"PRIVATELAST", 767},
    {"RIFF", 11},
    {"SCALABLEONLY", 131072},
    {"SCREENFONTS", 1},
    {"BOTH", 3},
    {"DIB", 8},
    {"DIF", 5},
    {"DSPBITMAP", 130},
    {"DSPENHMETAFILE", 142},
    {"DSPMETAFILEPICT", 131},
    {"DSPTEXT", 129},
    {"EFFECTS", 256},
    {"ENABLEHOOK", 8},
    {"ENABLETEMPLATE", 16},
    {"ENABLETEMPLATEHANDLE", 32},
    {"ENHMETAFILE", 14},
    {"FIXEDPITCHONLY", 16384},
    {"FORCEFONTEXIST", 65536},
    {"GDIOBJFIRST", 768},
    {"GDIOBJLAST", 1023},
    {"INITTOLOGFONTSTRUCT", 64},
    {"LIMITSIZE", 8192},
    {"METAFILEPICT", 3},
    {"NOFACESEL", 524288},
    {"NOVERTFONTS", 16777216},
    {"NOVECTORFONTS", 2048},
    {"NOOEMFONTS", 2048},
    {"NOSCRIPTSEL", 8388608},
    {"NOSIMULATIONS", 4096},
    {"NOSIZESEL", 2097152},
    {"NOSTYLESEL", 1048576},
    {"OEMTEXT", 7},
    {"OWNERDISPLAY", 128},
    {"Palette", 9},
    {"PENDATA", 10},
    {"SCRIPTSONLY", 1024},
    {"SELECTSCRIPT", 4194304},
    {"SHOWHELP", 4},
    {"SYLK", 4},
    {"Text", 1},
    {"TIFF", 6},
    {"TTONLY", 262144},
    {"UNICODETEXT", 13},
    {"USESTYLE", 128},
    {"WAVE", 12},
    {"WYSIWYG", 32768},
};
constexpr EnumMemberInfo k_FormatDriveCapEnum[] = {
    {"SHFD_CAPACITY_DEFAULT", 0},
    {"SHFD_CAPACITY_360", 3},
    {"SHFD_CAPACITY_720", 5},
};
constexpr EnumMemberInfo k_FormatDriveFormatTypeEnum[] = {
    {"SHFD_FORMAT_QUICK", 0},
    {"SHFD_FORMAT_FULL", 1},
    {"SHFD_FORMAT_SYSONLY", 2},
};
constexpr EnumMemberInfo k_PrintFLAGS[] = {
    {"PD_NOSELECTION", 4},
    {"PD_DISABLEPRINTTOFILE", 524288},
    {"PD_PRINTTOFILE", 32},
    {"PD_RETURNDC", 256},
    {"PD_RETURNDEFAULT", 1024},
    {"PD_RETURNIC", 512},
    {"PD_SELECTION", 1},
    {"PD_SHOWHELP", 2048},
    {"PD_NOPAGENUMS", 8},
    {"PD_PAGENUMS", 2},
    {"PD_ALLPAGES", 0},
    {"PD_COLLATE", 16},
    {"PD_HIDEPRINTTOFILE", 1048576},
};
constexpr EnumMemberInfo k_HTMLhelpFLAGS[] = {
    {"HH_DISPLAY_TOPIC", 0},
    {"HH_HELP_FINDER", 0},
    {"HH_DISPLAY_TOC", 1},
    {"HH_DISPLAY_INDEX", 2},
    {"HH_DISPLAY_SEARCH", 3},
    {"HH_SET_WIN_TYPE", 4},
    {"HH_GET_WIN_TYPE", 5},
    {"HH_GET_WIN_HANDLE", 6},
    {"HH_ENUM_INFO_TYPE", 7},
    {"HH_SET_INFO_TYPE", 8},
    {"HH_SYNC", 9},
    {"HH_ADD_NAV_UI", 16},
    {"HH_ADD_BUTTON", 17},
    {"HH_GETBROWSER_APP", 18},
    {"HH_KEYWORD_LOOKUP", 19},
    {"HH_DISPLAY_TEXT_POPUP", 20},
    {"HH_HELP_CONTEXT", 21},
    {"HH_TP_HELP_CONTEXTMENU", 22},
    {"HH_TP_HELP_WM_HELP", 23},
    {"HH_CLOSE_ALL", 24},
    {"HH_ALINK_LOOKUP", 25},
    {"HH_GET_LAST_ERROR", 32},
    {"HH_ENUM_CATEGORY", 33},
    {"HH_ENUM_CATEGORY_IT", 34},
    {"HH_RESET_IT_FILTER", 35},
    {"HH_SET_INCLUSIVE_FILTER", 36},
    {"HH_SET_EXCLUSIVE_FILTER", 37},
    {"HH_SET_GUID", 38},
    {"HH_INTERNAL", 597},
};
constexpr EnumMemberInfo k_BFType[] = {
    {"Pastas", 0},
    {"Pastas_e_Arquivos", 1},
    {"Computadores", 2},
    {"Impressoras", 3},
};
constexpr EnumMemberInfo k_MYSQL_TABLE_ENGINE[] = {
    {"INNODB", 0},
    {"MYISAM", 1},
    {"HEAP", 2},
    {"BDB", 3},
    {"ISAM", 4},
};
constexpr EnumMemberInfo k_MYSQL_FLUSH[] = {
    {"FLUSH_ALL", 0},
    {"FLUSH_HOSTS", 1},
    {"FLUSH_LOGS", 2},
    {"FLUSH_PRIVILEGES", 3},
    {"FLUSH_STATUS", 4},
    {"FLUSH_TABLES", 5},
    {"FLUSH_TABLES_WITH_READ_LOCK", 6},
    {"FLUSH_QUERY_CACHE", 7},
};
constexpr EnumMemberInfo k_MYSQL_TYPE_REPAIR[] = {
    {"QUICK", 0},
    {"EXTENDED", 1},
    {"USE_FRM", 2},
};
constexpr EnumMemberInfo k_ENUM_SERVICE_STATUS_CONTROLS[] = {
    {"StatusControl_Start", 0},
    {"StatusControl_Stop", 1},
    {"StatusControl_Pause", 2},
    {"StatusControl_Continue", 3},
};
constexpr EnumMemberInfo k_ENUM_SERVICE_STATUS[] = {
    {"Status_Stopped", 1},
    {"Status_StartPending", 2},
    {"Status_StopPending", 3},
    {"Status_Running", 4},
    {"Status_ContinuePending", 5},
    {"Status_PausePending", 6},
    {"Status_Paused", 7},
};
constexpr EnumMemberInfo k_ENUM_SERVICE_START_TYPE[] = {
    {"BootStart", 0},
    {"SystemStart", 1},
    {"AutoStart", 2},
    {"DemandStart", 3},
    {"Disable", 4},
};
constexpr EnumMemberInfo k_RegistryMainKey[] = {
    {"HKEY_CLASSES_ROOT", -2147483647 - 1},
    {"HKEY_CURRENT_USER", -2147483647},
    {"HKEY_LOCAL_MACHINE", -2147483646},
    {"HKEY_USERS", -2147483645},
    {"HKEY_PERFORMANCE_DATA", -2147483644},
    {"HKEY_CURRENT_CONFIG", -2147483643},
    {"HKEY_DYN_DATA", -2147483642},
};
constexpr EnumMemberInfo k_RegistryType[] = {
    {"REG_NONE", 0},
    {"REG_SZ", 1},
    {"REG_EXPAND_SZ", 2},
    {"REG_BINARY", 3},
    {"REG_DWORD", 4},
    {"REG_DWORD_LITTLE_ENDIAN", 4},
    {"REG_DWORD_BIG_ENDIAN", 5},
    {"REG_LINK", 6},
    {"REG_MULTI_SZ", 7},
    {"REG_RESOURCE_LIST", 8},
    {"REG_FULL_RESOURCE_DESCRIPTOR", 9},
    {"REG_RESOURCE_REQUIREMENTS_LIST", 10},
};
constexpr EnumMemberInfo k_EInfoTipBorderStyle[] = {
    {"eitbs_Beveled", 0},
    {"eitbs_Line", 1},
};
constexpr EnumMemberInfo k_EInfoTipTextAlignment[] = {
    {"eitta_Left", 0},
    {"eitta_Center", 1},
    {"eitta_Right", 2},
};
constexpr EnumMemberInfo k_iIconType[] = {
    {"TTNoIcon", 0},
    {"TTIconInfo", 1},
    {"TTIconWarning", 2},
    {"TTIconError", 3},
};
constexpr EnumMemberInfo k_ENUM_TASKBAR[] = {
    {"TASKBAR_NOPROGRESS", 0},
    {"TASKBAR_INDETERMINATE", 1},
    {"TASKBAR_NORMAL", 2},
    {"TASKBAR_ERROR", 4},
    {"TASKBAR_PAUSED", 8},
};
constexpr EnumMemberInfo k_ENUM_AUTOCOMPLETEFLAGS[] = {
    {"SHACF_DEFAULT", 0},
    {"SHACF_FILESYSTEM", 1},
    {"SHACF_URLHISTORY", 2},
    {"SHACF_URLMRU", 4},
    {"SHACF_USETAB", 8},
    {"SHACF_URLALL", 6},
    {"SHACF_FILESYS_ONLY", 16},
    {"SHACF_FILESYS_DIRS", 32},
    {"SHACF_AUTOSUGGEST_FORCE_ON", 268435456},
    {"SHACF_AUTOSUGGEST_FORCE_OFF", 536870912},
    {"SHACF_AUTOAPPEND_FORCE_ON", 1073741824},
    {"SHACF_AUTOAPPEND_FORCE_OFF", -2147483647 - 1},
};
constexpr EnumMemberInfo k_ENUM_TOOLTIP_ICON[] = {
    {"No Icon", 0},
    {"Icon Info", 1},
    {"Icon Warning", 2},
    {"IcOn Error", 3},
};
constexpr EnumMemberInfo k_ENUM_TOOLTIP_STYLE[] = {
    {"ToolTip Standard", 0},
    {"ToolTip Balloon", 1},
};
constexpr EnumMemberInfo k_ENUM_BALLON_ICONS[] = {
    {"ICON_NONE", 0},
    {"ICON_INFO", 1},
    {"ICON_WARNING", 2},
    {"ICON_ERROR", 3},
    {"ICON_NOSOUND", 16},
};
constexpr EnumMemberInfo k_ENUM_THEME[] = {
    {"Office Blue", 0},
    {"Office Silver", 1},
    {"Windows 8", 2},
};
constexpr EnumMemberInfo k_ENUM_GRADIENT_COLORS[] = {
    {"Two Colors", 0},
    {"Four Colors", 1},
};
constexpr EnumMemberInfo k_eThunkType[] = {
    {"SubclassThunk", 0},
    {"HookThunk", 1},
    {"CallbackThunk", 2},
};
constexpr EnumMemberInfo k_eHookType[] = {
    {"WH_MSGFILTER", -1},
    {"WH_JOURNALRECORD", 0},
    {"WH_JOURNALPLAYBACK", 1},
    {"WH_KEYBOARD", 2},
    {"WH_GETMESSAGE", 3},
    {"WH_CALLWNDPROC", 4},
    {"WH_CBT", 5},
    {"WH_SYSMSGFILTER", 6},
    {"WH_MOUSE", 7},
    {"WH_DEBUG", 9},
    {"WH_SHELL", 10},
    {"WH_FOREGROUNDIDLE", 11},
    {"WH_CALLWNDPROCRET", 12},
    {"WH_KEYBOARD_LL", 13},
    {"WH_MOUSE_LL", 14},
};
constexpr EnumMemberInfo k_eMsgWhen[] = {
    {"MSG_BEFORE", 1},
    {"MSG_AFTER", 2},
    {"MSG_BEFORE_AFTER", 3},
};
constexpr EnumMemberInfo k_eMsg[] = {
    {"ALL_MESSAGES", -1},
    {"WM_NULL", 0},
    {"WM_CREATE", 1},
    {"WM_DESTROY", 2},
    {"WM_MOVE", 3},
    {"WM_SIZE", 5},
    {"WM_ACTIVATE", 6},
    {"WM_SETFOCUS", 7},
    {"WM_KILLFOCUS", 8},
    {"WM_ENABLE", 10},
    {"WM_SETREDRAW", 11},
    {"WM_SETTEXT", 12},
    {"WM_GETTEXT", 13},
    {"WM_GETTEXTLENGTH", 14},
    {"WM_PAINT", 15},
    {"WM_CLOSE", 16},
    {"WM_QUERYENDSESSION", 17},
    {"WM_QUIT", 18},
    {"WM_QUERYOPEN", 19},
    {"WM_ERASEBKGND", 20},
    {"WM_SYSCOLORCHANGE", 21},
    {"WM_ENDSESSION", 22},
    {"WM_SHOWWINDOW", 24},
    {"WM_WININICHANGE", 26},
    {"WM_SETTINGCHANGE", 26},
    {"WM_DEVMODECHANGE", 27},
    {"WM_ACTIVATEAPP", 28},
    {"WM_FONTCHANGE", 29},
    {"WM_TIMECHANGE", 30},
    {"WM_CANCELMODE", 31},
    {"WM_SETCURSOR", 32},
    {"WM_MOUSEACTIVATE", 33},
    {"WM_CHILDACTIVATE", 34},
    {"WM_QUEUESYNC", 35},
    {"WM_GETMINMAXINFO", 36},
    {"WM_PAINTICON", 38},
    {"WM_ICONERASEBKGND", 39},
    {"WM_NEXTDLGCTL", 40},
    {"WM_SPOOLERSTATUS", 42},
    {"WM_DRAWITEM", 43},
    {"WM_MEASUREITEM", 44},
    {"WM_DELETEITEM", 45},
    {"WM_VKEYTOITEM", 46},
    {"WM_CHARTOITEM", 47},
    {"WM_SETFONT", 48},
    {"WM_GETFONT", 49},
    {"WM_SETHOTKEY", 50},
    {"WM_GETHOTKEY", 51},
    {"WM_QUERYDRAGICON", 55},
    {"WM_COMPAREITEM", 57},
    {"WM_GETOBJECT", 61},
    {"WM_COMPACTING", 65},
    {"WM_WINDOWPOSCHANGING", 70},
    {"WM_WINDOWPOSCHANGED", 71},
    {"WM_POWER", 72},
    {"WM_COPYDATA", 74},
    {"WM_CANCELJOURNAL", 75},
    {"WM_NOTIFY", 78},
    {"WM_INPUTLANGCHANGEREQUEST", 80},
    {"WM_INPUTLANGCHANGE", 81},
    {"WM_TCARD", 82},
    {"WM_HELP", 83},
    {"WM_USERCHANGED", 84},
    {"WM_NOTIFYFORMAT", 85},
    {"WM_CONTEXTMENU", 123},
    {"WM_STYLECHANGING", 124},
    {"WM_STYLECHANGED", 125},
    {"WM_DISPLAYCHANGE", 126},
    {"WM_GETICON", 127},
    {"WM_SETICON", 128},
    {"WM_NCCREATE", 129},
    {"WM_NCDESTROY", 130},
    {"WM_NCCALCSIZE", 131},
    {"WM_NCHITTEST", 132},
    {"WM_NCPAINT", 133},
    {"WM_NCACTIVATE", 134},
    {"WM_GETDLGCODE", 135},
    {"WM_SYNCPAINT", 136},
    {"WM_NCMOUSEMOVE", 160},
    {"WM_NCLBUTTONDOWN", 161},
    {"WM_NCLBUTTONUP", 162},
    {"WM_NCLBUTTONDBLCLK", 163},
    {"WM_NCRBUTTONDOWN", 164},
    {"WM_NCRBUTTONUP", 165},
    {"WM_NCRBUTTONDBLCLK", 166},
    {"WM_NCMBUTTONDOWN", 167},
    {"WM_NCMBUTTONUP", 168},
    {"WM_NCMBUTTONDBLCLK", 169},
    {"WM_KEYFIRST", 256},
    {"WM_KEYDOWN", 256},
    {"WM_KEYUP", 257},
    {"WM_CHAR", 258},
    {"WM_DEADCHAR", 259},
    {"WM_SYSKEYDOWN", 260},
    {"WM_SYSKEYUP", 261},
    {"WM_SYSCHAR", 262},
    {"WM_SYSDEADCHAR", 263},
    {"WM_KEYLAST", 264},
    {"WM_IME_STARTCOMPOSITION", 269},
    {"WM_IME_ENDCOMPOSITION", 270},
    {"WM_IME_COMPOSITION", 271},
    {"WM_IME_KEYLAST", 271},
    {"WM_INITDIALOG", 272},
    {"WM_COMMAND", 273},
    {"WM_SYSCOMMAND", 274},
    {"WM_TIMER", 275},
    {"WM_HSCROLL", 276},
    {"WM_VSCROLL", 277},
    {"WM_INITMENU", 278},
    {"WM_INITMENUPOPUP", 279},
    {"WM_MENUSELECT", 287},
    {"WM_MENUCHAR", 288},
    {"WM_ENTERIDLE", 289},
    {"WM_MENURBUTTONUP", 290},
    {"WM_MENUDRAG", 291},
    {"WM_MENUGETOBJECT", 292},
    {"WM_UNINITMENUPOPUP", 293},
    {"WM_MENUCOMMAND", 294},
    {"WM_CTLCOLORMSGBOX", 306},
    {"WM_CTLCOLOREDIT", 307},
    {"WM_CTLCOLORLISTBOX", 308},
    {"WM_CTLCOLORBTN", 309},
    {"WM_CTLCOLORDLG", 310},
    {"WM_CTLCOLORSCROLLBAR", 311},
    {"WM_CTLCOLORSTATIC", 312},
    {"WM_MOUSEFIRST", 512},
    {"WM_MOUSEMOVE", 512},
    {"WM_LBUTTONDOWN", 513},
    {"WM_LBUTTONUP", 514},
    {"WM_LBUTTONDBLCLK", 515},
    {"WM_RBUTTONDOWN", 516},
    {"WM_RBUTTONUP", 517},
    {"WM_RBUTTONDBLCLK", 518},
    {"WM_MBUTTONDOWN", 519},
    {"WM_MBUTTONUP", 520},
    {"WM_MBUTTONDBLCLK", 521},
    {"WM_MOUSEWHEEL", 522},
    {"WM_PARENTNOTIFY", 528},
    {"WM_ENTERMENULOOP", 529},
    {"WM_EXITMENULOOP", 530},
    {"WM_NEXTMENU", 531},
    {"WM_SIZING", 532},
    {"WM_CAPTURECHANGED", 533},
    {"WM_MOVING", 534},
    {"WM_DEVICECHANGE", 537},
    {"WM_MDICREATE", 544},
    {"WM_MDIDESTROY", 545},
    {"WM_MDIACTIVATE", 546},
    {"WM_MDIRESTORE", 547},
    {"WM_MDINEXT", 548},
    {"WM_MDIMAXIMIZE", 549},
    {"WM_MDITILE", 550},
    {"WM_MDICASCADE", 551},
    {"WM_MDIICONARRANGE", 552},
    {"WM_MDIGETACTIVE", 553},
    {"WM_MDISETMENU", 560},
    {"WM_ENTERSIZEMOVE", 561},
    {"WM_EXITSIZEMOVE", 562},
    {"WM_DROPFILES", 563},
    {"WM_MDIREFRESHMENU", 564},
    {"WM_IME_SETCONTEXT", 641},
    {"WM_IME_NOTIFY", 642},
    {"WM_IME_CONTROL", 643},
    {"WM_IME_COMPOSITIONFULL", 644},
    {"WM_IME_SELECT", 645},
    {"WM_IME_CHAR", 646},
    {"WM_IME_REQUEST", 648},
    {"WM_IME_KEYDOWN", 656},
    {"WM_IME_KEYUP", 657},
    {"WM_MOUSEHOVER", 673},
    {"WM_MOUSELEAVE", 675},
    {"WM_CUT", 768},
    {"WM_COPY", 769},
    {"WM_PASTE", 770},
    {"WM_CLEAR", 771},
    {"WM_UNDO", 772},
    {"WM_RENDERFORMAT", 773},
    {"WM_RENDERALLFORMATS", 774},
    {"WM_DESTROYCLIPBOARD", 775},
    {"WM_DRAWCLIPBOARD", 776},
    {"WM_PAINTCLIPBOARD", 777},
    {"WM_VSCROLLCLIPBOARD", 778},
    {"WM_SIZECLIPBOARD", 779},
    {"WM_ASKCBFORMATNAME", 780},
    {"WM_CHANGECBCHAIN", 781},
    {"WM_HSCROLLCLIPBOARD", 782},
    {"WM_QUERYNEWPALETTE", 783},
    {"WM_PALETTEISCHANGING", 784},
    {"WM_PALETTECHANGED", 785},
    {"WM_HOTKEY", 786},
    {"WM_PRINT", 791},
    {"WM_PRINTCLIENT", 792},
    {"WM_THEMECHANGED", 794},
    {"WM_HANDHELDFIRST", 856},
    {"WM_HANDHELDLAST", 863},
    {"WM_AFXFIRST", 864},
    {"WM_AFXLAST", 895},
    {"WM_PENWINFIRST", 896},
    {"WM_PENWINLAST", 911},
    {"WM_USER", 1024},
    {"WM_APP", 32768},
};
constexpr EnumMemberInfo k_ENUM_OBJ_TYPE[] = {
    {"Object Class", 28},
    {"Object Form", 1784},
    {"Object Control", 1956},
};
constexpr EnumMemberInfo k_ENUM_RETURN_TYPE[] = {
    {"Return Byte", 0},
    {"Return Integer", 4},
    {"Return Long", 9},
    {"Return Int64", 13},
    {"Return Single", 20},
    {"Return Double", 24},
    {"Return Sub", 26},
};
constexpr EnumMemberInfo k_ENUM_IMAGE_FORMAT[] = {
    {"Image Error", -1},
    {"Image None", 0},
    {"Image Bitmap", 1},
    {"Image Icon", 3},
    {"Image WMF", 2},
    {"Image EMF", 4},
    {"Image Cursor", 5},
    {"Image Bitmap ARGB", 6},
    {"Image Bitmap PARGB", 7},
    {"Image Icon ARGB", 8},
    {"Image GIF", 9},
    {"Image PNG", 10},
    {"Image PNG Icon", 11},
    {"Image Cursor ARGB", 12},
    {"Image Checker Board", 64},
    {"Image TGA", 128},
};
constexpr EnumMemberInfo k_ENUM_ALPHA_TYPE[] = {
    {"Alpha None", 0},
    {"Alpha Simple", 1},
    {"Alpha Complex", 2},
};
constexpr EnumMemberInfo k_ENUM_PNG_PROPERTIES[] = {
    {"Png Title", 1},
    {"Png Author", 2},
    {"Png Description", 4},
    {"Png Copyright", 8},
    {"Png CreationTime", 16},
    {"Png Software", 32},
    {"Png Disclaimer", 64},
    {"Png Warning", 128},
    {"Png Source", 256},
    {"Png Comment", 512},
    {"Png Miscellaneous", 1024},
    {"Png DateTimeModified", 2048},
    {"Png DefaultBkgColor", 4096},
    {"Png FilterMethod", 8192},
    {"Png ClearProps", -1},
};
constexpr EnumMemberInfo k_ENUM_TRIM_OPTIONS[] = {
    {"Trim All", 0},
    {"Trim Left", 1},
    {"Trim Top", 2},
    {"Trim Right", 4},
    {"Trim Bottom", 8},
};
constexpr EnumMemberInfo k_ENUM_SCALE_OPTIONS[] = {
    {"Scale To Size", 0},
    {"Scale Down As Needed", 1},
    {"Scale Stretched", 2},
};
constexpr EnumMemberInfo k_ENUM_GRAY_SCALE_FORMULAS[] = {
    {"GrayScale NTSCPAL", 0},
    {"GrayScale CCIR709", 1},
    {"GrayScale SimpleAvg", 2},
    {"GrayScale RedMask", 3},
    {"GrayScale GreenMask", 4},
    {"GrayScale BlueMask", 5},
    {"GrayScale RedGreenMask", 6},
    {"GrayScale BlueGreenMask", 7},
    {"GrayScale None", -1},
};
constexpr EnumMemberInfo k_ENUM_FILTER_METHODS[] = {
    {"Filter Default", 0},
    {"Filter None", 1},
    {"Filter AdjLeft", 2},
    {"Filter AdjTop", 3},
    {"Filter AdjAvg", 4},
    {"Filter Paeth", 5},
    {"Filter Adaptive", 6},
};
constexpr EnumMemberInfo k_ENUM_REGION_STYLES[] = {
    {"Region Bounds", 0},
    {"Region Enclosed", 1},
    {"Region Shaped", 2},
};
constexpr EnumMemberInfo k_ENUM_COLOR_FORMAT[] = {
    {"HIGH COLOR", 16776960},
    {"TRUE COLOR", -16777216},
    {"TRUE COLOR ALPHA", -1},
};
constexpr EnumMemberInfo k_ENUM_DATA_NAMES[] = {
    {"Data Key", 0},
    {"Data Index", 1},
    {"Data Width", 2},
    {"Data Height", 3},
    {"Data Tag", 4},
    {"Data GDI Token", 5},
    {"Data Max Image Count", 6},
    {"Data Reset", 7},
    {"Data Next", 8},
    {"Data Item", 9},
};
constexpr EnumMemberInfo k_ENUM_MASK_SOURCE[] = {
    {"No Mask", 0},
    {"Use MaskColor", 1},
    {"Use TopLeft", 2},
    {"Use TopRight", 3},
    {"Use BottomLeft", 4},
    {"Use BottomRight", 5},
};
constexpr EnumMemberInfo k_ENUM_MIRROR[] = {
    {"Mirror None", 0},
    {"Mirror Horizontal", 1},
    {"Mirror Vertical", 2},
    {"Mirror All", 3},
};
constexpr EnumMemberInfo k_ENUM_SCALE_METHOD[] = {
    {"Scaled", 0},
    {"Stretch", 1},
    {"ScaleDown Only", 2},
    {"ActualSize", 3},
    {"LockScale", 4},
};
constexpr EnumMemberInfo k_ENUM_GRAY_SCALES[] = {
    {"NTSC PAL", 1},
    {"CCIR 709", 2},
    {"Simple Avg", 3},
    {"Red Mask", 4},
    {"Green Mask", 5},
    {"Blue Mask", 6},
    {"RedGreen Mask", 7},
    {"BlueGreen Mask", 8},
    {"No GrayScale", 0},
};
constexpr EnumMemberInfo k_ENUM_HITTEST_STYLE[] = {
    {"Bounding Region", 1},
    {"Enclosed Region", 2},
    {"Shaped Region", 3},
    {"Entire Control", 0},
};
constexpr EnumMemberInfo k_ENUM_OLE_DROP_MODE[] = {
    {"Drop None", 0},
    {"Drop Manual", 1},
};
constexpr EnumMemberInfo k_ENUM_SCALE_GIF_CONSTANTS[] = {
    {"Clip", 0},
    {"Scale Always", 1},
    {"Scale Stretch", 2},
    {"Scale Shrink Scale To Fit", 3},
    {"Scale Preserve ActualSize", 4},
};
constexpr EnumMemberInfo k_ENUM_ANIMATION_ACTIONS[] = {
    {"Animation Stop", 0},
    {"Animation Play", 1},
    {"Animation Pause", 2},
    {"Animation Forward", 3},
    {"Animation Reset", 4},
};
constexpr EnumMemberInfo k_ENUM_MIRROR_CONSTANTS[] = {
    {"None Mirror", 0},
    {"Horizontal Mirror", 1},
    {"Vertical Mirror", 2},
    {"Horizontal And Vertical Mirror", 3},
};
constexpr EnumMemberInfo k_ENUM_DELAY_MODE_CONSTANTS[] = {
    {"Delay None", 0},
    {"Delay Startup", 1},
    {"Dont Animate", 2},
};
constexpr EnumMemberInfo k_ENUM_GIF_BACKSTYLE[] = {
    {"Transparent Gif", 0},
    {"Solid Gif", 1},
};
constexpr EnumMemberInfo k_ENUM_BUTTON_SHAPES[] = {
    {"Cut None", 0},
    {"Cut Left", 1},
    {"Cut Right", 2},
    {"Cut Sides", 3},
};
constexpr EnumMemberInfo k_ENUM_PIC_ALIGNMENTS[] = {
    {"Picture BehindText", 0},
    {"Picture BottomEdge", 1},
    {"Picture BottomOfCaption", 2},
    {"Picture LeftEdge", 3},
    {"Picture LeftOfCaption", 4},
    {"Picture RightEdge", 5},
    {"Picture RightOfCaption", 6},
    {"Picture TopEdge", 7},
    {"Picture TopOfCaption", 8},
};
constexpr EnumMemberInfo k_ENUM_POSITION[] = {
    {"Horizontal", 0},
    {"Vertical", 1},
};
constexpr EnumMemberInfo k_ENUM_COMBO_STYLE[] = {
    {"Dropdown Combo", 0},
    {"Dropdown List", 1},
};
constexpr EnumMemberInfo k_ENUM_LIST_DIRECTION[] = {
    {"Show Down", 0},
    {"Show Up", 1},
};
constexpr EnumMemberInfo k_ENUM_STRING_COMPARE[] = {
    {"None Word", 0},
    {"Exact Word", 1},
    {"Complete Word", 2},
};
constexpr EnumMemberInfo k_ENUM_SCROLLING[] = {
    {"Scrolling Standard", 0},
    {"Scrolling Smooth", 1},
    {"Scrolling Search", 2},
};
constexpr EnumMemberInfo k_ENUM_SIZE[] = {
    {"Size None", 0},
    {"AutoSize", 1},
};
constexpr EnumMemberInfo k_ENUM_STATE[] = {
    {"State Enabled", 0},
    {"State Disabled", 1},
};
constexpr EnumMemberInfo k_ENUM_PICTURE_ALIGNMENT[] = {
    {"Align Left Edge", 0},
    {"Align Right Edge", 1},
    {"Align Left Of Caption", 2},
    {"Align Right Of Caption", 3},
};
constexpr EnumMemberInfo k_ENUM_PICTURE_SIZE[] = {
    {"Small Size", 0},
    {"Large Size", 1},
};
constexpr EnumMemberInfo k_ENUM_TEXT_CASE[] = {
    {"Case Normal", 0},
    {"Case Upper", 1},
    {"Case Lower", 2},
};
constexpr EnumMemberInfo k_ENUM_DATE_FORMAT[] = {
    {"yyyy/mm/dd", 0},
    {"dd/mm/yyyy", 1},
    {"mm/dd/yyyy", 2},
    {"dd/mm/yy", 3},
    {"dd-mm-yyyy", 4},
    {"dd.mm.yyyy", 5},
    {"dd-mm-yy", 6},
    {"dd.mm.yy", 7},
    {"d/m/yyyy", 8},
    {"d-m-yyyy", 9},
    {"d.m.yyyy", 10},
    {"d/m/yy", 11},
    {"d-m-yy", 12},
    {"d.m.yy", 13},
    {"mm-dd-yyyy", 14},
    {"mm.dd.yyyy", 15},
    {"mm/dd/yy", 16},
    {"mm-dd-yy", 17},
    {"mm.dd.yy", 18},
    {"m/d/yyyy", 19},
    {"m-d-yyyy", 20},
    {"m.d.yyyy", 21},
    {"m/d/yy", 22},
    {"m-d-yy", 23},
    {"m.d.yy", 24},
    {"yyyy-mm-dd", 25},
    {"yyyy.mm.dd", 26},
    {"yy/mm/dd", 27},
    {"yy-mm-dd", 28},
    {"yy.mm.dd", 29},
    {"yyyy/m/d", 30},
    {"yyyy-m-d", 31},
    {"yyyy.m.d", 32},
    {"yy/m/d", 33},
    {"yy-m-d", 34},
    {"yy.m.d", 35},
    {"dd/mm", 36},
    {"dd-mm", 37},
    {"dd.mm", 38},
    {"d/mm", 39},
    {"d-mm", 40},
    {"d.mm", 41},
    {"d/m", 42},
    {"d.m", 43},
    {"d-m", 44},
    {"mm/dd", 45},
    {"mm-dd", 46},
    {"mm.dd", 47},
    {"m/dd", 48},
    {"m-dd", 49},
    {"m.dd", 50},
    {"m/d", 51},
    {"m.d", 52},
    {"m-d", 53},
    {"mm/yyyy", 54},
    {"mm-yyyy", 55},
    {"mm.yyyy", 56},
    {"m/yyyy", 57},
    {"m-yyyy", 58},
    {"m.yyyy", 59},
    {"mm/yy", 60},
    {"mm-yy", 61},
    {"mm.yy", 62},
    {"m/yy", 63},
    {"m-yy", 64},
    {"m.yy", 65},
    {"yyyy/mm", 66},
    {"yyyy-mm", 67},
    {"yyyy.mm", 68},
    {"yyyy/m", 69},
    {"yyyy-m", 70},
    {"yyyy.m", 71},
    {"yy/mm", 72},
    {"yy-mm", 73},
    {"yy.mm", 74},
    {"yy/m", 75},
    {"yy-m", 76},
    {"yy.m", 77},
};
constexpr EnumMemberInfo k_ENUM_FORMAT_TYPE[] = {
    {"To Text", 0},
    {"To Number", 1},
    {"To Currency", 2},
};
constexpr EnumMemberInfo k_ENUM_MASK_TYPE[] = {
    {"Only Text", 0},
    {"Only Number", 1},
    {"Text And Number", 2},
};
constexpr EnumMemberInfo k_ENUM_MOVE[] = {
    {"ToLeft", 0},
    {"ToRight", 1},
};
constexpr EnumMemberInfo k_ENUM_ICON_ALIGNMENT[] = {
    {"IconLeftTextRight", 0},
    {"IconRightTextLeft", 1},
    {"IconTopTextBottom", 2},
    {"IconBottomTextTop", 3},
};
constexpr EnumMemberInfo k_ENUM_BUTTON_TYPE[] = {
    {"Button", 0},
    {"Separator", 1},
};
constexpr EnumMemberInfo k_ButtonStyle[] = {
    {"Normal button", 0},
    {"Check button", 1},
    {"Dropdown button", 2},
};
constexpr EnumMemberInfo k_ENUM_BUTTON_STATE[] = {
    {"State Normal", 0},
    {"State Over", 1},
    {"State Pressed", 2},
    {"State OverDown", 3},
    {"State Selected", 4},
    {"State Disabled", 5},
};
constexpr EnumMemberInfo k_ENUM_TEXT_ALIGNMENT[] = {
    {"Text Center", 6},
    {"Text Left", 0},
    {"Text Right", 2},
    {"Text Reading", 256},
};
constexpr EnumMemberInfo k_ENUM_CHECKBOX_VALUES[] = {
    {"Unchecked", 0},
    {"Checked", 1},
    {"Grayed", 2},
};
constexpr EnumMemberInfo k_ENUM_ALIGNMENTS[] = {
    {"To Left Justify", 0},
    {"On Center", 1},
    {"To Right Justify", 2},
};
constexpr EnumMemberInfo k_ENUM_ALIGN_OPTION[] = {
    {"Left Justify", 0},
    {"Right Justify", 1},
};
constexpr EnumMemberInfo k_ENUM_FRAME_APPEARANCE[] = {
    {"GroupBox", 0},
    {"Frame", 1},
};
constexpr EnumMemberInfo k_ENUM_BACK_STYLE[] = {
    {"Transparent", 0},
    {"Opaque", 1},
};
constexpr EnumMemberInfo k_ENUM_PICTURE_SIZES[] = {
    {"Picture Normal", 0},
    {"Picture 16x16", 1},
    {"Picture 24x24", 2},
    {"Picture 32x32", 3},
    {"Picture 48x48", 4},
    {"Picture Custom", 5},
};
constexpr EnumMemberInfo k_ENUM_ORDER_TYPE[] = {
    {"Ascendent", 0},
    {"Descendent", 1},
};
constexpr EnumMemberInfo k_ENUM_SELECT_MODE[] = {
    {"Single", 0},
    {"Multiple", 1},
};
constexpr EnumMemberInfo k_ENUM_TAB_STYLE[] = {
    {"Tabbed Dialog", 0},
    {"Tabbed PropertyPages", 1},
};
constexpr EnumMemberInfo k_ENUM_SCROLLBAR_ORIENTATION[] = {
    {"Orientation Horizontal", 0},
    {"Orientation Vertical", 1},
    {"Orientation Both", 2},
};
constexpr EnumMemberInfo k_ENUM_BORDER_STYLE[] = {
    {"No Border", 0},
    {"Fixed Single", 1},
};
constexpr EnumMemberInfo k_GRID_SCROLLBAR_ORIENTATION[] = {
    {"Scroll_Horizontal", 0},
    {"Scroll_Vertical", 1},
    {"Scroll_Both", 2},
    {"Scroll_None", 3},
};
constexpr EnumMemberInfo k_GRID_MULTISELECT[] = {
    {"Single Select", 0},
    {"Multi Standard", 1},
    {"Multi Latch", 2},
};
constexpr EnumMemberInfo k_GRID_CAPTION_ALIGNMENT[] = {
    {"AlignToLeft", 4},
    {"AlignToCenter", 5},
    {"AlignToRight", 6},
};
constexpr EnumMemberInfo k_GRID_ALIGNMENT[] = {
    {"AlignToLeftTop", 0},
    {"AlignToLeftCenter", 4},
    {"AlignToLeftBottom", 8},
    {"AlignToCenterTop", 1},
    {"AlignToCenterCenter", 5},
    {"AlignToCenterBottom", 9},
    {"AlignToRightTop", 2},
    {"AlignToRightCenter", 6},
    {"AlignToRightBottom", 10},
};
constexpr EnumMemberInfo k_GRID_BORDER_STYLE[] = {
    {"No Border", 0},
    {"Fixed Single", 1},
};
constexpr EnumMemberInfo k_GRID_CELL_FORMAT[] = {
    {"Format BackColor", 1},
    {"Format ForeColor", 4},
    {"Format Image", 8},
    {"Format FontName", 16},
    {"Format FontBold", 32},
    {"Format FontItalic", 64},
    {"Format FontUnderline", 128},
    {"Format FontStrikethrough", 256},
    {"Format HandPointer", 512},
    {"Format Alignment", 1024},
};
constexpr EnumMemberInfo k_GRID_DATA_TYPE[] = {
    {"TypeString", 0},
    {"TypeNumeric", 1},
    {"TypeDate", 2},
    {"TypeBoolean", 3},
    {"TypeProgressBar", 4},
    {"TypeCustom", 5},
    {"TypeButton", 6},
};
constexpr EnumMemberInfo k_GRID_EDIT_TRIGGER[] = {
    {"None Edit", 0},
    {"OnEnterKey", 2},
    {"OnF2Key", 4},
    {"OnMouseClick", 8},
    {"OnMouseDblClick", 16},
    {"OnAnyKey", 32},
    {"OnF2OrDblClick", 52},
};
constexpr EnumMemberInfo k_GRID_FOCUSRECT[] = {
    {"Focus None", 0},
    {"Focus Row", 1},
    {"Focus Col", 2},
};
constexpr EnumMemberInfo k_GRID_FOCUSRECT_STYLE[] = {
    {"Focus Light", 0},
    {"Focus Heavy", 1},
    {"Focus Medium", 2},
};
constexpr EnumMemberInfo k_GRID_FOCUS_ROW_HIGHLIGHT_STYLE[] = {
    {"Solid", 0},
    {"Vertical Gradient", 1},
    {"Horizontal Gradient", 2},
};
constexpr EnumMemberInfo k_GRID_MOVE_CONTROL[] = {
    {"Move None", 0},
    {"Move Height", 1},
    {"Move Width", 2},
    {"Move Left", 4},
    {"Move Top", 8},
};
constexpr EnumMemberInfo k_GRID_SEARCH_MODE[] = {
    {"Search Equal", 0},
    {"Search GreaterEqual", 1},
    {"Search Like", 2},
    {"Search Navigate", 4},
    {"Search BeginsWith", 5},
    {"Search EndsWith", 6},
};
constexpr EnumMemberInfo k_GRID_SORT_TYPE[] = {
    {"Sort Ascending", 1},
    {"Sort Descending", 2},
    {"Sort Normal", 0},
};
constexpr EnumMemberInfo k_GRID_LINES[] = {
    {"None Lines", 0},
    {"Both Lines", 1},
    {"Vertical Lines", 2},
    {"Horizontal Lines", 3},
};
constexpr EnumMemberInfo k_GRID_EDIT_MOVE[] = {
    {"DontMove", 0},
    {"MoveRight", 1},
    {"MoveDown", 2},
};

constexpr EnumInfo k_enumerations[] = {
    {"PrinterConstants", k_PrinterConstants},
    {"ErrorConstants", k_ErrorConstants},
    {"DlgMode", k_DlgMode},
    {"wModeType", k_wModeType},
    {"OFNtype", k_OFNtype},
    {"CFType", k_CFType},
    {"FormatDriveCapEnum", k_FormatDriveCapEnum},
    {"FormatDriveFormatTypeEnum", k_FormatDriveFormatTypeEnum},
    {"PrintFLAGS", k_PrintFLAGS},
    {"HTMLhelpFLAGS", k_HTMLhelpFLAGS},
    {"BFType", k_BFType},
    {"MYSQL_TABLE_ENGINE", k_MYSQL_TABLE_ENGINE},
    {"MYSQL_FLUSH", k_MYSQL_FLUSH},
    {"MYSQL_TYPE_REPAIR", k_MYSQL_TYPE_REPAIR},
    {"ENUM_SERVICE_STATUS_CONTROLS", k_ENUM_SERVICE_STATUS_CONTROLS},
    {"ENUM_SERVICE_STATUS", k_ENUM_SERVICE_STATUS},
    {"ENUM_SERVICE_START_TYPE", k_ENUM_SERVICE_START_TYPE},
    {"RegistryMainKey", k_RegistryMainKey},
    {"RegistryType", k_RegistryType},
    {"EInfoTipBorderStyle", k_EInfoTipBorderStyle},
    {"EInfoTipTextAlignment", k_EInfoTipTextAlignment},
    {"iIconType", k_iIconType},
    {"ENUM_TASKBAR", k_ENUM_TASKBAR},
    {"ENUM_AUTOCOMPLETEFLAGS", k_ENUM_AUTOCOMPLETEFLAGS},
    {"ENUM_TOOLTIP_ICON", k_ENUM_TOOLTIP_ICON},
    {"ENUM_TOOLTIP_STYLE", k_ENUM_TOOLTIP_STYLE},
    {"ENUM_BALLON_ICONS", k_ENUM_BALLON_ICONS},
    {"ENUM_THEME", k_ENUM_THEME},
    {"ENUM_GRADIENT_COLORS", k_ENUM_GRADIENT_COLORS},
    {"eThunkType", k_eThunkType},
    {"eHookType", k_eHookType},
    {"eMsgWhen", k_eMsgWhen},
    {"eMsg", k_eMsg},
    {"ENUM_OBJ_TYPE", k_ENUM_OBJ_TYPE},
    {"ENUM_RETURN_TYPE", k_ENUM_RETURN_TYPE},
    {"ENUM_IMAGE_FORMAT", k_ENUM_IMAGE_FORMAT},
    {"ENUM_ALPHA_TYPE", k_ENUM_ALPHA_TYPE},
    {"ENUM_PNG_PROPERTIES", k_ENUM_PNG_PROPERTIES},
    {"ENUM_TRIM_OPTIONS", k_ENUM_TRIM_OPTIONS},
    {"ENUM_SCALE_OPTIONS", k_ENUM_SCALE_OPTIONS},
    {"ENUM_GRAY_SCALE_FORMULAS", k_ENUM_GRAY_SCALE_FORMULAS},
    {"ENUM_FILTER_METHODS", k_ENUM_FILTER_METHODS},
    {"ENUM_REGION_STYLES", k_ENUM_REGION_STYLES},
    {"ENUM_COLOR_FORMAT", k_ENUM_COLOR_FORMAT},
    {"ENUM_DATA_NAMES", k_ENUM_DATA_NAMES},
    {"ENUM_MASK_SOURCE", k_ENUM_MASK_SOURCE},
    {"ENUM_MIRROR", k_ENUM_MIRROR},
    {"ENUM_SCALE_METHOD", k_ENUM_SCALE_METHOD},
    {"ENUM_GRAY_SCALES", k_ENUM_GRAY_SCALES},
    {"ENUM_HITTEST_STYLE", k_ENUM_HITTEST_STYLE},
    {"ENUM_OLE_DROP_MODE", k_ENUM_OLE_DROP_MODE},
    {"ENUM_SCALE_GIF_CONSTANTS", k_ENUM_SCALE_GIF_CONSTANTS},
    {"ENUM_ANIMATION_ACTIONS", k_ENUM_ANIMATION_ACTIONS},
    {"ENUM_MIRROR_CONSTANTS", k_ENUM_MIRROR_CONSTANTS},
    {"ENUM_DELAY_MODE_CONSTANTS", k_ENUM_DELAY_MODE_CONSTANTS},
    {"ENUM_GIF_BACKSTYLE", k_ENUM_GIF_BACKSTYLE},
    {"ENUM_BUTTON_SHAPES", k_ENUM_BUTTON_SHAPES},
    {"ENUM_PIC_ALIGNMENTS", k_ENUM_PIC_ALIGNMENTS},
    {"ENUM_POSITION", k_ENUM_POSITION},
    {"ENUM_COMBO_STYLE", k_ENUM_COMBO_STYLE},
    {"ENUM_LIST_DIRECTION", k_ENUM_LIST_DIRECTION},
    {"ENUM_STRING_COMPARE", k_ENUM_STRING_COMPARE},
    {"ENUM_SCROLLING", k_ENUM_SCROLLING},
    {"ENUM_SIZE", k_ENUM_SIZE},
    {"ENUM_STATE", k_ENUM_STATE},
    {"ENUM_PICTURE_ALIGNMENT", k_ENUM_PICTURE_ALIGNMENT},
    {"ENUM_PICTURE_SIZE", k_ENUM_PICTURE_SIZE},
    {"ENUM_TEXT_CASE", k_ENUM_TEXT_CASE},
    {"ENUM_DATE_FORMAT", k_ENUM_DATE_FORMAT},
    {"ENUM_FORMAT_TYPE", k_ENUM_FORMAT_TYPE},
    {"ENUM_MASK_TYPE", k_ENUM_MASK_TYPE},
    {"ENUM_MOVE", k_ENUM_MOVE},
    {"ENUM_ICON_ALIGNMENT", k_ENUM_ICON_ALIGNMENT},
    {"ENUM_BUTTON_TYPE", k_ENUM_BUTTON_TYPE},
    {"ButtonStyle", k_ButtonStyle},
    {"ENUM_BUTTON_STATE", k_ENUM_BUTTON_STATE},
    {"ENUM_TEXT_ALIGNMENT", k_ENUM_TEXT_ALIGNMENT},
    {"ENUM_CHECKBOX_VALUES", k_ENUM_CHECKBOX_VALUES},
    {"ENUM_ALIGNMENTS", k_ENUM_ALIGNMENTS},
    {"ENUM_ALIGN_OPTION", k_ENUM_ALIGN_OPTION},
    {"ENUM_FRAME_APPEARANCE", k_ENUM_FRAME_APPEARANCE},
    {"ENUM_BACK_STYLE", k_ENUM_BACK_STYLE},
    {"ENUM_PICTURE_SIZES", k_ENUM_PICTURE_SIZES},
    {"ENUM_ORDER_TYPE", k_ENUM_ORDER_TYPE},
    {"ENUM_SELECT_MODE", k_ENUM_SELECT_MODE},
    {"ENUM_TAB_STYLE", k_ENUM_TAB_STYLE},
    {"ENUM_SCROLLBAR_ORIENTATION", k_ENUM_SCROLLBAR_ORIENTATION},
    {"ENUM_BORDER_STYLE", k_ENUM_BORDER_STYLE},
    {"GRID_SCROLLBAR_ORIENTATION", k_GRID_SCROLLBAR_ORIENTATION},
    {"GRID_MULTISELECT", k_GRID_MULTISELECT},
    {"GRID_CAPTION_ALIGNMENT", k_GRID_CAPTION_ALIGNMENT},
    {"GRID_ALIGNMENT", k_GRID_ALIGNMENT},
    {"GRID_BORDER_STYLE", k_GRID_BORDER_STYLE},
    {"GRID_CELL_FORMAT", k_GRID_CELL_FORMAT},
    {"GRID_DATA_TYPE", k_GRID_DATA_TYPE},
    {"GRID_EDIT_TRIGGER", k_GRID_EDIT_TRIGGER},
    {"GRID_FOCUSRECT", k_GRID_FOCUSRECT},
    {"GRID_FOCUSRECT_STYLE", k_GRID_FOCUSRECT_STYLE},
    {"GRID_FOCUS_ROW_HIGHLIGHT_STYLE", k_GRID_FOCUS_ROW_HIGHLIGHT_STYLE},
    {"GRID_MOVE_CONTROL", k_GRID_MOVE_CONTROL},
    {"GRID_SEARCH_MODE", k_GRID_SEARCH_MODE},
    {"GRID_SORT_TYPE", k_GRID_SORT_TYPE},
    {"GRID_LINES", k_GRID_LINES},
    {"GRID_EDIT_MOVE", k_GRID_EDIT_MOVE},
};

}  // namespace

std::span<const EnumInfo> library_enumerations() {
    return k_enumerations;
}

const EnumInfo* find_enumeration(std::string_view name) {
    for (const EnumInfo& e : k_enumerations) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::optional<std::int32_t> enum_value(std::string_view enumeration, std::string_view member) {
    const EnumInfo* e = find_enumeration(enumeration);
    if (!e) return std::nullopt;
    for (const EnumMemberInfo& m : e->members) {
        if (m.name == member) return m.value;
    }
    return std::nullopt;
}

std::string_view enum_member_name(std::string_view enumeration, std::int32_t value) {
    const EnumInfo* e = find_enumeration(enumeration);
    if (!e) return {};
    for (const EnumMemberInfo& m : e->members) {
        if (m.value == value) return m.name;
    }
    return {};
}

}  // namespace pelisk

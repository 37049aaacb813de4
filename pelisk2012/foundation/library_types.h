#pragma once
// The enumerations and records that the library publishes with its classes and controls.
// Every enumeration is a 32-bit signed type. Members whose published name is not a C++
// identifier are spelled here with "_" for each blank ("Office Blue" -> Office_Blue); the
// date formats, which differ only in their separator, also carry the separator's name
// ("dd/mm/yyyy" -> dd_mm_yyyy_slash, "dd-mm-yyyy" -> dd_mm_yyyy_dash, "dd.mm.yyyy" ->
// dd_mm_yyyy_dot). The published names themselves, in declaration order, are kept as data
// (library_enumerations) for the dispatch tables and the designer's property lists.
//
// An enumeration is a set of named values, not a closed range: the flag enumerations are
// combined with "|" on their underlying values.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pelisk {

enum class PrinterConstants : std::int32_t {
    cdlPDAllPages = 0,
    cdlPDCollate = 16,
    cdlPDDisablePrintToFile = 524288,
    cdlPDHelpButton = 2048,
    cdlPDHidePrintToFile = 1048576,
    cdlPDNoPageNums = 8,
    cdlPDNoSELECTion = 4,
    cdlPDNoWarning = 128,
    cdlPDPageNums = 2,
    cdlPDPrintSetup = 64,
    cdlPDPrintToFile = 32,
    cdlPDReturnDC = 256,
    cdlPDReturnDefault = 1024,
    cdlPDReturnIC = 512,
    cdlPDSELECTion = 1,
    cdlPDUseDevModeCopies = 262144,
};

enum class ErrorConstants : std::int32_t {
    cdlCancel = 32755,
};

enum class DlgMode : std::int32_t {
    Complete = 2,
    Partial = 1,
    FixedPartial = 0,
};

enum class wModeType : std::int32_t {
    OpenFile = 1,
    SaveFile = 2,
};

enum class OFNtype : std::int32_t {
    FILEDEFAULT = -1,
    ALLOWMULTISELECT = 512,
    CREATEPROMPT = 8192,
    ENABLEHOOK = 32,
    ENABLETEMPLATE = 64,
    ENABLETEMPLATEHANDLE = 128,
    EXPLORER = 524288,
    EXTENSIONDIFFERENT = 1024,
    FILEMUSTEXIST = 4096,
    HIDEREADONLY = 4,
    LONGNAMES = 2097152,
    NOCHANGEDIR = 8,
    NODEREFERENCELINKS = 1048576,
    NOLONGNAMES = 262144,
    NONETWORKBUTTON = 131072,
    NOREADONLYRETURN = 32768,
    NOTESTFILECREATE = 65536,
    NOVALIDATE = 256,
    OVERWRITEPROMPT = 2,
    PATHMUSTEXIST = 2048,
    READONLY = 1,
    SHAREAWARE = 16384,
    SHAREFALLTHROUGH = 2,
    SHARENOWARN = 1,
    SHAREWARN = 0,
    SHOWHELP = 16,
};

enum class CFType : std::int32_t {
    ANSIONLY = 1024,
    APPLY = 512,
    BITMAP = 2,
    PRINTERFONTS = 2,
    PRIVATEFIRST = 512,
    PRIVATELAST = 767,
    RIFF = 11,
    SCALABLEONLY = 131072,
    SCREENFONTS = 1,
    BOTH = 3,
    DIB = 8,
    DIF = 5,
    DSPBITMAP = 130,
    DSPENHMETAFILE = 142,
    DSPMETAFILEPICT = 131,
    DSPTEXT = 129,
    EFFECTS = 256,
    ENABLEHOOK = 8,
    ENABLETEMPLATE = 16,
    ENABLETEMPLATEHANDLE = 32,
    ENHMETAFILE = 14,
    FIXEDPITCHONLY = 16384,
    FORCEFONTEXIST = 65536,
    GDIOBJFIRST = 768,
    GDIOBJLAST = 1023,
    INITTOLOGFONTSTRUCT = 64,
    LIMITSIZE = 8192,
    METAFILEPICT = 3,
    NOFACESEL = 524288,
    NOVERTFONTS = 16777216,
    NOVECTORFONTS = 2048,
    NOOEMFONTS = 2048,
    NOSCRIPTSEL = 8388608,
    NOSIMULATIONS = 4096,
    NOSIZESEL = 2097152,
    NOSTYLESEL = 1048576,
    OEMTEXT = 7,
    OWNERDISPLAY = 128,
    Palette = 9,
    PENDATA = 10,
    SCRIPTSONLY = 1024,
    SELECTSCRIPT = 4194304,
    SHOWHELP = 4,
    SYLK = 4,
    Text = 1,
    TIFF = 6,
    TTONLY = 262144,
    UNICODETEXT = 13,
    USESTYLE = 128,
    WAVE = 12,
    WYSIWYG = 32768,
};

enum class FormatDriveCapEnum : std::int32_t {
    SHFD_CAPACITY_DEFAULT = 0,
    SHFD_CAPACITY_360 = 3,
    SHFD_CAPACITY_720 = 5,
};

enum class FormatDriveFormatTypeEnum : std::int32_t {
    SHFD_FORMAT_QUICK = 0,
    SHFD_FORMAT_FULL = 1,
    SHFD_FORMAT_SYSONLY = 2,
};

enum class PrintFLAGS : std::int32_t {
    PD_NOSELECTION = 4,
    PD_DISABLEPRINTTOFILE = 524288,
    PD_PRINTTOFILE = 32,
    PD_RETURNDC = 256,
    PD_RETURNDEFAULT = 1024,
    PD_RETURNIC = 512,
    PD_SELECTION = 1,
    PD_SHOWHELP = 2048,
    PD_NOPAGENUMS = 8,
    PD_PAGENUMS = 2,
    PD_ALLPAGES = 0,
    PD_COLLATE = 16,
    PD_HIDEPRINTTOFILE = 1048576,
};

enum class HTMLhelpFLAGS : std::int32_t {
    HH_DISPLAY_TOPIC = 0,
    HH_HELP_FINDER = 0,
    HH_DISPLAY_TOC = 1,
    HH_DISPLAY_INDEX = 2,
    HH_DISPLAY_SEARCH = 3,
    HH_SET_WIN_TYPE = 4,
    HH_GET_WIN_TYPE = 5,
    HH_GET_WIN_HANDLE = 6,
    HH_ENUM_INFO_TYPE = 7,
    HH_SET_INFO_TYPE = 8,
    HH_SYNC = 9,
    HH_ADD_NAV_UI = 16,
    HH_ADD_BUTTON = 17,
    HH_GETBROWSER_APP = 18,
    HH_KEYWORD_LOOKUP = 19,
    HH_DISPLAY_TEXT_POPUP = 20,
    HH_HELP_CONTEXT = 21,
    HH_TP_HELP_CONTEXTMENU = 22,
    HH_TP_HELP_WM_HELP = 23,
    HH_CLOSE_ALL = 24,
    HH_ALINK_LOOKUP = 25,
    HH_GET_LAST_ERROR = 32,
    HH_ENUM_CATEGORY = 33,
    HH_ENUM_CATEGORY_IT = 34,
    HH_RESET_IT_FILTER = 35,
    HH_SET_INCLUSIVE_FILTER = 36,
    HH_SET_EXCLUSIVE_FILTER = 37,
    HH_SET_GUID = 38,
    HH_INTERNAL = 597,
};

enum class BFType : std::int32_t {
    Pastas = 0,
    Pastas_e_Arquivos = 1,
    Computadores = 2,
    Impressoras = 3,
};

enum class MYSQL_TABLE_ENGINE : std::int32_t {
    INNODB = 0,
    MYISAM = 1,
    HEAP = 2,
    BDB = 3,
    ISAM = 4,
};

enum class MYSQL_FLUSH : std::int32_t {
    FLUSH_ALL = 0,
    FLUSH_HOSTS = 1,
    FLUSH_LOGS = 2,
    FLUSH_PRIVILEGES = 3,
    FLUSH_STATUS = 4,
    FLUSH_TABLES = 5,
    FLUSH_TABLES_WITH_READ_LOCK = 6,
    FLUSH_QUERY_CACHE = 7,
};

enum class MYSQL_TYPE_REPAIR : std::int32_t {
    QUICK = 0,
    EXTENDED = 1,
    USE_FRM = 2,
};

enum class ENUM_SERVICE_STATUS_CONTROLS : std::int32_t {
    StatusControl_Start = 0,
    StatusControl_Stop = 1,
    StatusControl_Pause = 2,
    StatusControl_Continue = 3,
};

enum class ENUM_SERVICE_STATUS : std::int32_t {
    Status_Stopped = 1,
    Status_StartPending = 2,
    Status_StopPending = 3,
    Status_Running = 4,
    Status_ContinuePending = 5,
    Status_PausePending = 6,
    Status_Paused = 7,
};

enum class ENUM_SERVICE_START_TYPE : std::int32_t {
    BootStart = 0,
    SystemStart = 1,
    AutoStart = 2,
    DemandStart = 3,
    Disable = 4,
};

enum class RegistryMainKey : std::int32_t {
    HKEY_CLASSES_ROOT = -2147483647 - 1,
    HKEY_CURRENT_USER = -2147483647,
    HKEY_LOCAL_MACHINE = -2147483646,
    HKEY_USERS = -2147483645,
    HKEY_PERFORMANCE_DATA = -2147483644,
    HKEY_CURRENT_CONFIG = -2147483643,
    HKEY_DYN_DATA = -2147483642,
};

enum class RegistryType : std::int32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_LITTLE_ENDIAN = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
    REG_FULL_RESOURCE_DESCRIPTOR = 9,
    REG_RESOURCE_REQUIREMENTS_LIST = 10,
};

enum class EInfoTipBorderStyle : std::int32_t {
    eitbs_Beveled = 0,
    eitbs_Line = 1,
};

enum class EInfoTipTextAlignment : std::int32_t {
    eitta_Left = 0,
    eitta_Center = 1,
    eitta_Right = 2,
};

enum class iIconType : std::int32_t {
    TTNoIcon = 0,
    TTIconInfo = 1,
    TTIconWarning = 2,
    TTIconError = 3,
};

enum class ENUM_TASKBAR : std::int32_t {
    TASKBAR_NOPROGRESS = 0,
    TASKBAR_INDETERMINATE = 1,
    TASKBAR_NORMAL = 2,
    TASKBAR_ERROR = 4,
    TASKBAR_PAUSED = 8,
};

enum class ENUM_AUTOCOMPLETEFLAGS : std::int32_t {
    SHACF_DEFAULT = 0,
    SHACF_FILESYSTEM = 1,
    SHACF_URLHISTORY = 2,
    SHACF_URLMRU = 4,
    SHACF_USETAB = 8,
    SHACF_URLALL = 6,
    SHACF_FILESYS_ONLY = 16,
    SHACF_FILESYS_DIRS = 32,
    SHACF_AUTOSUGGEST_FORCE_ON = 268435456,
    SHACF_AUTOSUGGEST_FORCE_OFF = 536870912,
    SHACF_AUTOAPPEND_FORCE_ON = 1073741824,
    SHACF_AUTOAPPEND_FORCE_OFF = -2147483647 - 1,
};

enum class ENUM_TOOLTIP_ICON : std::int32_t {
    No_Icon = 0,
    Icon_Info = 1,
    Icon_Warning = 2,
    IcOn_Error = 3,
};

enum class ENUM_TOOLTIP_STYLE : std::int32_t {
    ToolTip_Standard = 0,
    ToolTip_Balloon = 1,
};

enum class ENUM_BALLON_ICONS : std::int32_t {
    ICON_NONE = 0,
    ICON_INFO = 1,
    ICON_WARNING = 2,
    ICON_ERROR = 3,
    ICON_NOSOUND = 16,
};

enum class ENUM_THEME : std::int32_t {
    Office_Blue = 0,
    Office_Silver = 1,
    Windows_8 = 2,
};

enum class ENUM_GRADIENT_COLORS : std::int32_t {
    Two_Colors = 0,
    Four_Colors = 1,
};

enum class eThunkType : std::int32_t {
    SubclassThunk = 0,
    HookThunk = 1,
    CallbackThunk = 2,
};

enum class eHookType : std::int32_t {
    WH_MSGFILTER = -1,
    WH_JOURNALRECORD = 0,
    WH_JOURNALPLAYBACK = 1,
    WH_KEYBOARD = 2,
    WH_GETMESSAGE = 3,
    WH_CALLWNDPROC = 4,
    WH_CBT = 5,
    WH_SYSMSGFILTER = 6,
    WH_MOUSE = 7,
    WH_DEBUG = 9,
    WH_SHELL = 10,
    WH_FOREGROUNDIDLE = 11,
    WH_CALLWNDPROCRET = 12,
    WH_KEYBOARD_LL = 13,
    WH_MOUSE_LL = 14,
};

enum class eMsgWhen : std::int32_t {
    MSG_BEFORE = 1,
    MSG_AFTER = 2,
    MSG_BEFORE_AFTER = 3,
};

enum class eMsg : std::int32_t {
    ALL_MESSAGES = -1,
    WM_NULL = 0,
    WM_CREATE = 1,
    WM_DESTROY = 2,
    WM_MOVE = 3,
    WM_SIZE = 5,
    WM_ACTIVATE = 6,
    WM_SETFOCUS = 7,
    WM_KILLFOCUS = 8,
    WM_ENABLE = 10,
    WM_SETREDRAW = 11,
    WM_SETTEXT = 12,
    WM_GETTEXT = 13,
    WM_GETTEXTLENGTH = 14,
    WM_PAINT = 15,
    WM_CLOSE = 16,
    WM_QUERYENDSESSION = 17,
    WM_QUIT = 18,
    WM_QUERYOPEN = 19,
    WM_ERASEBKGND = 20,
    WM_SYSCOLORCHANGE = 21,
    WM_ENDSESSION = 22,
    WM_SHOWWINDOW = 24,
    WM_WININICHANGE = 26,
    WM_SETTINGCHANGE = 26,
    WM_DEVMODECHANGE = 27,
    WM_ACTIVATEAPP = 28,
    WM_FONTCHANGE = 29,
    WM_TIMECHANGE = 30,
    WM_CANCELMODE = 31,
    WM_SETCURSOR = 32,
    WM_MOUSEACTIVATE = 33,
    WM_CHILDACTIVATE = 34,
    WM_QUEUESYNC = 35,
    WM_GETMINMAXINFO = 36,
    WM_PAINTICON = 38,
    WM_ICONERASEBKGND = 39,
    WM_NEXTDLGCTL = 40,
    WM_SPOOLERSTATUS = 42,
    WM_DRAWITEM = 43,
    WM_MEASUREITEM = 44,
    WM_DELETEITEM = 45,
    WM_VKEYTOITEM = 46,
    WM_CHARTOITEM = 47,
    WM_SETFONT = 48,
    WM_GETFONT = 49,
    WM_SETHOTKEY = 50,
    WM_GETHOTKEY = 51,
    WM_QUERYDRAGICON = 55,
    WM_COMPAREITEM = 57,
    WM_GETOBJECT = 61,
    WM_COMPACTING = 65,
    WM_WINDOWPOSCHANGING = 70,
    WM_WINDOWPOSCHANGED = 71,
    WM_POWER = 72,
    WM_COPYDATA = 74,
    WM_CANCELJOURNAL = 75,
    WM_NOTIFY = 78,
    WM_INPUTLANGCHANGEREQUEST = 80,
    WM_INPUTLANGCHANGE = 81,
    WM_TCARD = 82,
    WM_HELP = 83,
    WM_USERCHANGED = 84,
    WM_NOTIFYFORMAT = 85,
    WM_CONTEXTMENU = 123,
    WM_STYLECHANGING = 124,
    WM_STYLECHANGED = 125,
    WM_DISPLAYCHANGE = 126,
    WM_GETICON = 127,
    WM_SETICON = 128,
    WM_NCCREATE = 129,
    WM_NCDESTROY = 130,
    WM_NCCALCSIZE = 131,
    WM_NCHITTEST = 132,
    WM_NCPAINT = 133,
    WM_NCACTIVATE = 134,
    WM_GETDLGCODE = 135,
    WM_SYNCPAINT = 136,
    WM_NCMOUSEMOVE = 160,
    WM_NCLBUTTONDOWN = 161,
    WM_NCLBUTTONUP = 162,
    WM_NCLBUTTONDBLCLK = 163,
    WM_NCRBUTTONDOWN = 164,
    WM_NCRBUTTONUP = 165,
    WM_NCRBUTTONDBLCLK = 166,
    WM_NCMBUTTONDOWN = 167,
    WM_NCMBUTTONUP = 168,
    WM_NCMBUTTONDBLCLK = 169,
    WM_KEYFIRST = 256,
    WM_KEYDOWN = 256,
    WM_KEYUP = 257,
    WM_CHAR = 258,
    WM_DEADCHAR = 259,
    WM_SYSKEYDOWN = 260,
    WM_SYSKEYUP = 261,
    WM_SYSCHAR = 262,
    WM_SYSDEADCHAR = 263,
    WM_KEYLAST = 264,
    WM_IME_STARTCOMPOSITION = 269,
    WM_IME_ENDCOMPOSITION = 270,
    WM_IME_COMPOSITION = 271,
    WM_IME_KEYLAST = 271,
    WM_INITDIALOG = 272,
    WM_COMMAND = 273,
    WM_SYSCOMMAND = 274,
    WM_TIMER = 275,
    WM_HSCROLL = 276,
    WM_VSCROLL = 277,
    WM_INITMENU = 278,
    WM_INITMENUPOPUP = 279,
    WM_MENUSELECT = 287,
    WM_MENUCHAR = 288,
    WM_ENTERIDLE = 289,
    WM_MENURBUTTONUP = 290,
    WM_MENUDRAG = 291,
    WM_MENUGETOBJECT = 292,
    WM_UNINITMENUPOPUP = 293,
    WM_MENUCOMMAND = 294,
    WM_CTLCOLORMSGBOX = 306,
    WM_CTLCOLOREDIT = 307,
    WM_CTLCOLORLISTBOX = 308,
    WM_CTLCOLORBTN = 309,
    WM_CTLCOLORDLG = 310,
    WM_CTLCOLORSCROLLBAR = 311,
    WM_CTLCOLORSTATIC = 312,
    WM_MOUSEFIRST = 512,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_RBUTTONDBLCLK = 518,
    WM_MBUTTONDOWN = 519,
    WM_MBUTTONUP = 520,
    WM_MBUTTONDBLCLK = 521,
    WM_MOUSEWHEEL = 522,
    WM_PARENTNOTIFY = 528,
    WM_ENTERMENULOOP = 529,
    WM_EXITMENULOOP = 530,
    WM_NEXTMENU = 531,
    WM_SIZING = 532,
    WM_CAPTURECHANGED = 533,
    WM_MOVING = 534,
    WM_DEVICECHANGE = 537,
    WM_MDICREATE = 544,
    WM_MDIDESTROY = 545,
    WM_MDIACTIVATE = 546,
    WM_MDIRESTORE = 547,
    WM_MDINEXT = 548,
    WM_MDIMAXIMIZE = 549,
    WM_MDITILE = 550,
    WM_MDICASCADE = 551,
    WM_MDIICONARRANGE = 552,
    WM_MDIGETACTIVE = 553,
    WM_MDISETMENU = 560,
    WM_ENTERSIZEMOVE = 561,
    WM_EXITSIZEMOVE = 562,
    WM_DROPFILES = 563,
    WM_MDIREFRESHMENU = 564,
    WM_IME_SETCONTEXT = 641,
    WM_IME_NOTIFY = 642,
    WM_IME_CONTROL = 643,
    WM_IME_COMPOSITIONFULL = 644,
    WM_IME_SELECT = 645,
    WM_IME_CHAR = 646,
    WM_IME_REQUEST = 648,
    WM_IME_KEYDOWN = 656,
    WM_IME_KEYUP = 657,
    WM_MOUSEHOVER = 673,
    WM_MOUSELEAVE = 675,
    WM_CUT = 768,
    WM_COPY = 769,
    WM_PASTE = 770,
    WM_CLEAR = 771,
    WM_UNDO = 772,
    WM_RENDERFORMAT = 773,
    WM_RENDERALLFORMATS = 774,
    WM_DESTROYCLIPBOARD = 775,
    WM_DRAWCLIPBOARD = 776,
    WM_PAINTCLIPBOARD = 777,
    WM_VSCROLLCLIPBOARD = 778,
    WM_SIZECLIPBOARD = 779,
    WM_ASKCBFORMATNAME = 780,
    WM_CHANGECBCHAIN = 781,
    WM_HSCROLLCLIPBOARD = 782,
    WM_QUERYNEWPALETTE = 783,
    WM_PALETTEISCHANGING = 784,
    WM_PALETTECHANGED = 785,
    WM_HOTKEY = 786,
    WM_PRINT = 791,
    WM_PRINTCLIENT = 792,
    WM_THEMECHANGED = 794,
    WM_HANDHELDFIRST = 856,
    WM_HANDHELDLAST = 863,
    WM_AFXFIRST = 864,
    WM_AFXLAST = 895,
    WM_PENWINFIRST = 896,
    WM_PENWINLAST = 911,
    WM_USER = 1024,
    WM_APP = 32768,
};

enum class ENUM_OBJ_TYPE : std::int32_t {
    Object_Class = 28,
    Object_Form = 1784,
    Object_Control = 1956,
};

enum class ENUM_RETURN_TYPE : std::int32_t {
    Return_Byte = 0,
    Return_Integer = 4,
    Return_Long = 9,
    Return_Int64 = 13,
    Return_Single = 20,
    Return_Double = 24,
    Return_Sub = 26,
};

enum class ENUM_IMAGE_FORMAT : std::int32_t {
    Image_Error = -1,
    Image_None = 0,
    Image_Bitmap = 1,
    Image_Icon = 3,
    Image_WMF = 2,
    Image_EMF = 4,
    Image_Cursor = 5,
    Image_Bitmap_ARGB = 6,
    Image_Bitmap_PARGB = 7,
    Image_Icon_ARGB = 8,
    Image_GIF = 9,
    Image_PNG = 10,
    Image_PNG_Icon = 11,
    Image_Cursor_ARGB = 12,
    Image_Checker_Board = 64,
    Image_TGA = 128,
};

enum class ENUM_ALPHA_TYPE : std::int32_t {
    Alpha_None = 0,
    Alpha_Simple = 1,
    Alpha_Complex = 2,
};

enum class ENUM_PNG_PROPERTIES : std::int32_t {
    Png_Title = 1,
    Png_Author = 2,
    Png_Description = 4,
    Png_Copyright = 8,
    Png_CreationTime = 16,
    Png_Software = 32,
    Png_Disclaimer = 64,
    Png_Warning = 128,
    Png_Source = 256,
    Png_Comment = 512,
    Png_Miscellaneous = 1024,
    Png_DateTimeModified = 2048,
    Png_DefaultBkgColor = 4096,
    Png_FilterMethod = 8192,
    Png_ClearProps = -1,
};

enum class ENUM_TRIM_OPTIONS : std::int32_t {
    Trim_All = 0,
    Trim_Left = 1,
    Trim_Top = 2,
    Trim_Right = 4,
    Trim_Bottom = 8,
};

enum class ENUM_SCALE_OPTIONS : std::int32_t {
    Scale_To_Size = 0,
    Scale_Down_As_Needed = 1,
    Scale_Stretched = 2,
};

enum class ENUM_GRAY_SCALE_FORMULAS : std::int32_t {
    GrayScale_NTSCPAL = 0,
    GrayScale_CCIR709 = 1,
    GrayScale_SimpleAvg = 2,
    GrayScale_RedMask = 3,
    GrayScale_GreenMask = 4,
    GrayScale_BlueMask = 5,
    GrayScale_RedGreenMask = 6,
    GrayScale_BlueGreenMask = 7,
    GrayScale_None = -1,
};

enum class ENUM_FILTER_METHODS : std::int32_t {
    Filter_Default = 0,
    Filter_None = 1,
    Filter_AdjLeft = 2,
    Filter_AdjTop = 3,
    Filter_AdjAvg = 4,
    Filter_Paeth = 5,
    Filter_Adaptive = 6,
};

enum class ENUM_REGION_STYLES : std::int32_t {
    Region_Bounds = 0,
    Region_Enclosed = 1,
    Region_Shaped = 2,
};

enum class ENUM_COLOR_FORMAT : std::int32_t {
    HIGH_COLOR = 16776960,
    TRUE_COLOR = -16777216,
    TRUE_COLOR_ALPHA = -1,
};

enum class ENUM_DATA_NAMES : std::int32_t {
    Data_Key = 0,
    Data_Index = 1,
    Data_Width = 2,
    Data_Height = 3,
    Data_Tag = 4,
    Data_GDI_Token = 5,
    Data_Max_Image_Count = 6,
    Data_Reset = 7,
    Data_Next = 8,
    Data_Item = 9,
};

enum class ENUM_MASK_SOURCE : std::int32_t {
    No_Mask = 0,
    Use_MaskColor = 1,
    Use_TopLeft = 2,
    Use_TopRight = 3,
    Use_BottomLeft = 4,
    Use_BottomRight = 5,
};

enum class ENUM_MIRROR : std::int32_t {
    Mirror_None = 0,
    Mirror_Horizontal = 1,
    Mirror_Vertical = 2,
    Mirror_All = 3,
};

enum class ENUM_SCALE_METHOD : std::int32_t {
    Scaled = 0,
    Stretch = 1,
    ScaleDown_Only = 2,
    ActualSize = 3,
    LockScale = 4,
};

enum class ENUM_GRAY_SCALES : std::int32_t {
    NTSC_PAL = 1,
    CCIR_709 = 2,
    Simple_Avg = 3,
    Red_Mask = 4,
    Green_Mask = 5,
    Blue_Mask = 6,
    RedGreen_Mask = 7,
    BlueGreen_Mask = 8,
    No_GrayScale = 0,
};

enum class ENUM_HITTEST_STYLE : std::int32_t {
    Bounding_Region = 1,
    Enclosed_Region = 2,
    Shaped_Region = 3,
    Entire_Control = 0,
};

enum class ENUM_OLE_DROP_MODE : std::int32_t {
    Drop_None = 0,
    Drop_Manual = 1,
};

enum class ENUM_SCALE_GIF_CONSTANTS : std::int32_t {
    Clip = 0,
    Scale_Always = 1,
    Scale_Stretch = 2,
    Scale_Shrink_Scale_To_Fit = 3,
    Scale_Preserve_ActualSize = 4,
};

enum class ENUM_ANIMATION_ACTIONS : std::int32_t {
    Animation_Stop = 0,
    Animation_Play = 1,
    Animation_Pause = 2,
    Animation_Forward = 3,
    Animation_Reset = 4,
};

enum class ENUM_MIRROR_CONSTANTS : std::int32_t {
    None_Mirror = 0,
    Horizontal_Mirror = 1,
    Vertical_Mirror = 2,
    Horizontal_And_Vertical_Mirror = 3,
};

enum class ENUM_DELAY_MODE_CONSTANTS : std::int32_t {
    Delay_None = 0,
    Delay_Startup = 1,
    Dont_Animate = 2,
};

enum class ENUM_GIF_BACKSTYLE : std::int32_t {
    Transparent_Gif = 0,
    Solid_Gif = 1,
};

enum class ENUM_BUTTON_SHAPES : std::int32_t {
    Cut_None = 0,
    Cut_Left = 1,
    Cut_Right = 2,
    Cut_Sides = 3,
};

enum class ENUM_PIC_ALIGNMENTS : std::int32_t {
    Picture_BehindText = 0,
    Picture_BottomEdge = 1,
    Picture_BottomOfCaption = 2,
    Picture_LeftEdge = 3,
    Picture_LeftOfCaption = 4,
    Picture_RightEdge = 5,
    Picture_RightOfCaption = 6,
    Picture_TopEdge = 7,
    Picture_TopOfCaption = 8,
};

enum class ENUM_POSITION : std::int32_t {
    Horizontal = 0,
    Vertical = 1,
};

enum class ENUM_COMBO_STYLE : std::int32_t {
    Dropdown_Combo = 0,
    Dropdown_List = 1,
};

enum class ENUM_LIST_DIRECTION : std::int32_t {
    Show_Down = 0,
    Show_Up = 1,
};

enum class ENUM_STRING_COMPARE : std::int32_t {
    None_Word = 0,
    Exact_Word = 1,
    Complete_Word = 2,
};

enum class ENUM_SCROLLING : std::int32_t {
    Scrolling_Standard = 0,
    Scrolling_Smooth = 1,
    Scrolling_Search = 2,
};

enum class ENUM_SIZE : std::int32_t {
    Size_None = 0,
    AutoSize = 1,
};

enum class ENUM_STATE : std::int32_t {
    State_Enabled = 0,
    State_Disabled = 1,
};

enum class ENUM_PICTURE_ALIGNMENT : std::int32_t {
    Align_Left_Edge = 0,
    Align_Right_Edge = 1,
    Align_Left_Of_Caption = 2,
    Align_Right_Of_Caption = 3,
};

enum class ENUM_PICTURE_SIZE : std::int32_t {
    Small_Size = 0,
    Large_Size = 1,
};

enum class ENUM_TEXT_CASE : std::int32_t {
    Case_Normal = 0,
    Case_Upper = 1,
    Case_Lower = 2,
};

enum class ENUM_DATE_FORMAT : std::int32_t {
    yyyy_mm_dd_slash = 0,
    dd_mm_yyyy_slash = 1,
    mm_dd_yyyy_slash = 2,
    dd_mm_yy_slash = 3,
    dd_mm_yyyy_dash = 4,
    dd_mm_yyyy_dot = 5,
    dd_mm_yy_dash = 6,
    dd_mm_yy_dot = 7,
    d_m_yyyy_slash = 8,
    d_m_yyyy_dash = 9,
    d_m_yyyy_dot = 10,
    d_m_yy_slash = 11,
    d_m_yy_dash = 12,
    d_m_yy_dot = 13,
    mm_dd_yyyy_dash = 14,
    mm_dd_yyyy_dot = 15,
    mm_dd_yy_slash = 16,
    mm_dd_yy_dash = 17,
    mm_dd_yy_dot = 18,
    m_d_yyyy_slash = 19,
    m_d_yyyy_dash = 20,
    m_d_yyyy_dot = 21,
    m_d_yy_slash = 22,
    m_d_yy_dash = 23,
    m_d_yy_dot = 24,
    yyyy_mm_dd_dash = 25,
    yyyy_mm_dd_dot = 26,
    yy_mm_dd_slash = 27,
    yy_mm_dd_dash = 28,
    yy_mm_dd_dot = 29,
    yyyy_m_d_slash = 30,
    yyyy_m_d_dash = 31,
    yyyy_m_d_dot = 32,
    yy_m_d_slash = 33,
    yy_m_d_dash = 34,
    yy_m_d_dot = 35,
    dd_mm_slash = 36,
    dd_mm_dash = 37,
    dd_mm_dot = 38,
    d_mm_slash = 39,
    d_mm_dash = 40,
    d_mm_dot = 41,
    d_m_slash = 42,
    d_m_dot = 43,
    d_m_dash = 44,
    mm_dd_slash = 45,
    mm_dd_dash = 46,
    mm_dd_dot = 47,
    m_dd_slash = 48,
    m_dd_dash = 49,
    m_dd_dot = 50,
    m_d_slash = 51,
    m_d_dot = 52,
    m_d_dash = 53,
    mm_yyyy_slash = 54,
    mm_yyyy_dash = 55,
    mm_yyyy_dot = 56,
    m_yyyy_slash = 57,
    m_yyyy_dash = 58,
    m_yyyy_dot = 59,
    mm_yy_slash = 60,
    mm_yy_dash = 61,
    mm_yy_dot = 62,
    m_yy_slash = 63,
    m_yy_dash = 64,
    m_yy_dot = 65,
    yyyy_mm_slash = 66,
    yyyy_mm_dash = 67,
    yyyy_mm_dot = 68,
    yyyy_m_slash = 69,
    yyyy_m_dash = 70,
    yyyy_m_dot = 71,
    yy_mm_slash = 72,
    yy_mm_dash = 73,
    yy_mm_dot = 74,
    yy_m_slash = 75,
    yy_m_dash = 76,
    yy_m_dot = 77,
};

enum class ENUM_FORMAT_TYPE : std::int32_t {
    To_Text = 0,
    To_Number = 1,
    To_Currency = 2,
};

enum class ENUM_MASK_TYPE : std::int32_t {
    Only_Text = 0,
    Only_Number = 1,
    Text_And_Number = 2,
};

enum class ENUM_MOVE : std::int32_t {
    ToLeft = 0,
    ToRight = 1,
};

enum class ENUM_ICON_ALIGNMENT : std::int32_t {
    IconLeftTextRight = 0,
    IconRightTextLeft = 1,
    IconTopTextBottom = 2,
    IconBottomTextTop = 3,
};

enum class ENUM_BUTTON_TYPE : std::int32_t {
    Button = 0,
    Separator = 1,
};

enum class ButtonStyle : std::int32_t {
    Normal_button = 0,
    Check_button = 1,
    Dropdown_button = 2,
};

enum class ENUM_BUTTON_STATE : std::int32_t {
    State_Normal = 0,
    State_Over = 1,
    State_Pressed = 2,
    State_OverDown = 3,
    State_Selected = 4,
    State_Disabled = 5,
};

enum class ENUM_TEXT_ALIGNMENT : std::int32_t {
    Text_Center = 6,
    Text_Left = 0,
    Text_Right = 2,
    Text_Reading = 256,
};

enum class ENUM_CHECKBOX_VALUES : std::int32_t {
    Unchecked = 0,
    Checked = 1,
    Grayed = 2,
};

enum class ENUM_ALIGNMENTS : std::int32_t {
    To_Left_Justify = 0,
    On_Center = 1,
    To_Right_Justify = 2,
};

enum class ENUM_ALIGN_OPTION : std::int32_t {
    Left_Justify = 0,
    Right_Justify = 1,
};

enum class ENUM_FRAME_APPEARANCE : std::int32_t {
    GroupBox = 0,
    Frame = 1,
};

enum class ENUM_BACK_STYLE : std::int32_t {
    Transparent = 0,
    Opaque = 1,
};

enum class ENUM_PICTURE_SIZES : std::int32_t {
    Picture_Normal = 0,
    Picture_16x16 = 1,
    Picture_24x24 = 2,
    Picture_32x32 = 3,
    Picture_48x48 = 4,
    Picture_Custom = 5,
};

enum class ENUM_ORDER_TYPE : std::int32_t {
    Ascendent = 0,
    Descendent = 1,
};

enum class ENUM_SELECT_MODE : std::int32_t {
    Single = 0,
    Multiple = 1,
};

enum class ENUM_TAB_STYLE : std::int32_t {
    Tabbed_Dialog = 0,
    Tabbed_PropertyPages = 1,
};

enum class ENUM_SCROLLBAR_ORIENTATION : std::int32_t {
    Orientation_Horizontal = 0,
    Orientation_Vertical = 1,
    Orientation_Both = 2,
};

enum class ENUM_BORDER_STYLE : std::int32_t {
    No_Border = 0,
    Fixed_Single = 1,
};

enum class GRID_SCROLLBAR_ORIENTATION : std::int32_t {
    Scroll_Horizontal = 0,
    Scroll_Vertical = 1,
    Scroll_Both = 2,
    Scroll_None = 3,
};

enum class GRID_MULTISELECT : std::int32_t {
    Single_Select = 0,
    Multi_Standard = 1,
    Multi_Latch = 2,
};

enum class GRID_CAPTION_ALIGNMENT : std::int32_t {
    AlignToLeft = 4,
    AlignToCenter = 5,
    AlignToRight = 6,
};

enum class GRID_ALIGNMENT : std::int32_t {
    AlignToLeftTop = 0,
    AlignToLeftCenter = 4,
    AlignToLeftBottom = 8,
    AlignToCenterTop = 1,
    AlignToCenterCenter = 5,
    AlignToCenterBottom = 9,
    AlignToRightTop = 2,
    AlignToRightCenter = 6,
    AlignToRightBottom = 10,
};

enum class GRID_BORDER_STYLE : std::int32_t {
    No_Border = 0,
    Fixed_Single = 1,
};

enum class GRID_CELL_FORMAT : std::int32_t {
    Format_BackColor = 1,
    Format_ForeColor = 4,
    Format_Image = 8,
    Format_FontName = 16,
    Format_FontBold = 32,
    Format_FontItalic = 64,
    Format_FontUnderline = 128,
    Format_FontStrikethrough = 256,
    Format_HandPointer = 512,
    Format_Alignment = 1024,
};

enum class GRID_DATA_TYPE : std::int32_t {
    TypeString = 0,
    TypeNumeric = 1,
    TypeDate = 2,
    TypeBoolean = 3,
    TypeProgressBar = 4,
    TypeCustom = 5,
    TypeButton = 6,
};

enum class GRID_EDIT_TRIGGER : std::int32_t {
    None_Edit = 0,
    OnEnterKey = 2,
    OnF2Key = 4,
    OnMouseClick = 8,
    OnMouseDblClick = 16,
    OnAnyKey = 32,
    OnF2OrDblClick = 52,
};

enum class GRID_FOCUSRECT : std::int32_t {
    Focus_None = 0,
    Focus_Row = 1,
    Focus_Col = 2,
};

enum class GRID_FOCUSRECT_STYLE : std::int32_t {
    Focus_Light = 0,
    Focus_Heavy = 1,
    Focus_Medium = 2,
};

enum class GRID_FOCUS_ROW_HIGHLIGHT_STYLE : std::int32_t {
    Solid = 0,
    Vertical_Gradient = 1,
    Horizontal_Gradient = 2,
};

enum class GRID_MOVE_CONTROL : std::int32_t {
    Move_None = 0,
    Move_Height = 1,
    Move_Width = 2,
    Move_Left = 4,
    Move_Top = 8,
};

enum class GRID_SEARCH_MODE : std::int32_t {
    Search_Equal = 0,
    Search_GreaterEqual = 1,
    Search_Like = 2,
    Search_Navigate = 4,
    Search_BeginsWith = 5,
    Search_EndsWith = 6,
};

enum class GRID_SORT_TYPE : std::int32_t {
    Sort_Ascending = 1,
    Sort_Descending = 2,
    Sort_Normal = 0,
};

enum class GRID_LINES : std::int32_t {
    None_Lines = 0,
    Both_Lines = 1,
    Vertical_Lines = 2,
    Horizontal_Lines = 3,
};

enum class GRID_EDIT_MOVE : std::int32_t {
    DontMove = 0,
    MoveRight = 1,
    MoveDown = 2,
};
// Records.
struct POINTAPI {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

struct RECT {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// Published names and values, in the order the library declares them.
struct EnumMemberInfo {
    std::string_view name;
    std::int32_t value;
};

struct EnumInfo {
    std::string_view name;
    std::span<const EnumMemberInfo> members;
};

// All enumerations of the library, in declaration order.
std::span<const EnumInfo> library_enumerations();

// One enumeration by its published name (exact case), or nothing.
const EnumInfo* find_enumeration(std::string_view name);

// The value of a member by its published name (exact case, blanks included), or nothing.
std::optional<std::int32_t> enum_value(std::string_view enumeration, std::string_view member);

// The published name of the first member declared with `value`, or an empty view.
std::string_view enum_member_name(std::string_view enumeration, std::int32_t value);

// The underlying value of any library enumeration.
template <typename E>
constexpr std::int32_t to_value(E e) noexcept {
    return static_cast<std::int32_t>(e);
}

}  // namespace pelisk

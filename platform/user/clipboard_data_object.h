#pragma once
// The data object a drop hands to the program (what OLE drag-and-drop events carry): the
// files dropped, offered as CF_HDROP through GetData, and their names in `Files`.

#include <memory>
#include <string>
#include <vector>

#include "platform/user/clipboard.h"

namespace win {

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0, TYMED_HGLOBAL = 1;
inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT DV_E_LINDEX = static_cast<HRESULT>(0x80040068u);
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

struct FORMATETC {
    UINT cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    HGLOBAL hGlobal;
    void* pUnkForRelease = nullptr;
};

// Frees what GetData handed over and empties the medium.
void ReleaseStgMedium(STGMEDIUM* medium);

class DataObject {
public:
    DataObject() = default;  // empty: offers nothing
    // A drop of files, offered as a wide (as the desktop gives it) or narrow list.
    static std::shared_ptr<DataObject> from_files(std::vector<std::string> names, bool wide = true,
                                                  POINT pt = {});

    bool empty() const { return !has_files_; }
    bool GetFormat(UINT format) const { return has_files_ && format == CF_HDROP; }
    // The names of the files, as the platform filled them; the caller may refill them.
    std::vector<std::string>& Files() { return files_; }
    const std::vector<std::string>& Files() const { return files_; }

    HRESULT QueryGetData(const FORMATETC& format) const;
    // A new CF_HDROP block in `medium` (the caller releases it with ReleaseStgMedium).
    HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) const;

private:
    bool has_files_ = false;
    bool wide_ = true;
    POINT pt_;
    std::vector<std::string> dropped_;  // what GetData lists, fixed at the drop
    std::vector<std::string> files_;
};

}  // namespace win

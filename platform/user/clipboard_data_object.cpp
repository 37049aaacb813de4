// The data object of a drop of files.

#include "platform/user/clipboard_data_object.h"

namespace win {

// Emptying the medium after the free makes a second call on it harmless.
void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) GlobalFree(medium->hGlobal);
    medium->tymed = TYMED_NULL;
    medium->hGlobal = HGLOBAL{};
    medium->pUnkForRelease = nullptr;
}

std::shared_ptr<DataObject> DataObject::from_files(std::vector<std::string> names, bool wide, POINT pt) {
    auto object = std::make_shared<DataObject>();
    object->has_files_ = true;
    object->wide_ = wide;
    object->pt_ = pt;
    // Must copy before the next line moves `names` away.
    object->dropped_ = names;
    object->files_ = std::move(names);
    return object;
}

// The first check that fails decides the error code; an empty object fails at the format.
HRESULT DataObject::QueryGetData(const FORMATETC& format) const {
    if (!GetFormat(format.cfFormat)) return DV_E_FORMATETC;
    if (format.dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (format.lindex != -1) return DV_E_LINDEX;
    if (!(format.tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
}

HRESULT DataObject::GetData(const FORMATETC& format, STGMEDIUM& medium) const {
    // Reset without freeing, so the caller must release an earlier block first. On failure the
    // medium stays empty.
    medium = STGMEDIUM{};
    if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    // Lists `dropped_`, so changes the program makes through Files() do not show here.
    HGLOBAL block = make_drop_files(dropped_, wide_, pt_);
    if (!block) return E_OUTOFMEMORY;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    return S_OK;
}

}  // namespace win

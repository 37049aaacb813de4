// The common dialogs' front: the records in and out, the choice of the way, the modality
// round the ways, and the checks of the flags after the answer.
#include "platform/system/common_dialogs.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/display/display.h"
#include "platform/system/dialog_modal.h"
#include "platform/system/dialog_paths.h"
#include "platform/system/bus.h"
#include "platform/system/file_dialog.h"
#include "platform/system/paths.h"
#include "platform/system/portal_dialogs.h"

namespace win {

namespace fs = std::filesystem;

namespace {

DialogHook& hook() {
    static DialogHook h;
    return h;
}

std::optional<DialogWay>& chosen_way() {
    static std::optional<DialogWay> w;
    return w;
}

DialogWay choose_way() {
    if (const char* env = std::getenv("PELISK_DIALOGS")) {
        const std::string_view v(env);
        if (v == "portal") return DialogWay::Portal;
        if (v == "own") return DialogWay::Own;
        if (v == "hook") return DialogWay::Hook;
    }
    // A portal shows its dialog on the desktop's screen: never under a display that shows
    // nothing.
    if (std::string_view(display::current().name()) == "headless") return DialogWay::Own;
    if (detail::portal_available()) return DialogWay::Portal;
    return DialogWay::Own;
}

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return out;
        start = at + 1;
    }
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

using detail::has_extension;
using detail::is_folder;
using detail::is_plain_file;

// The folder a dialog starts in: the one given, else (none given, or one that is gone) the
// user's documents, or home: the program's working folder means nothing to the user.
std::string start_folder(const std::string& folder) {
    if (!folder.empty()) {
        std::error_code ec;
        fs::path p = fs::path(folder);
        if (p.is_relative()) p = fs::absolute(p, ec);
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        if (is_folder(s)) return s;
    }
    const std::string documents = documents_folder();
    return is_folder(documents) ? documents : user_profile_folder();
}

std::string folder_of(const std::string& path) { return detail::folder_part(path); }
std::string name_of(const std::string& path) { return detail::name_part(path); }

// The default extension where a name has none: always for a name to save under; for a file
// to open only when the name as given is not there.
std::string with_default_extension(const std::string& path, const DialogRequest& r) {
    if (r.default_extension.empty() || r.kind == DialogKind::Folder || has_extension(path)) return path;
    if (r.kind == DialogKind::Open && is_plain_file(path)) return path;
    std::string ext = r.default_extension;
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    return path + "." + ext;
}

// The answer of a way that showed no dialog of ours, checked against the flags.
bool check_answer(const DialogRequest& r, DialogAnswer& a) {
    if (!a.accepted || a.paths.empty()) return false;
    for (std::string& p : a.paths) {
        if (p.empty()) return false;
        if (p.front() != '/') p = r.folder + (r.folder.ends_with('/') ? "" : "/") + p;
        p = fs::path(p).lexically_normal().string();
        if (r.kind == DialogKind::Folder) {
            if (!is_folder(p)) return false;
            continue;
        }
        p = with_default_extension(p, r);
        if (is_folder(p)) return false;
        if ((r.flags & OFN_PATHMUSTEXIST) && !is_folder(folder_of(p))) return false;
        if (r.kind == DialogKind::Open && (r.flags & OFN_FILEMUSTEXIST) && !is_plain_file(p)) return false;
    }
    if (a.paths.size() > 1 && !r.multiple) a.paths.resize(1);
    return true;
}

DialogAnswer ask(const DialogRequest& r, BFFCALLBACK callback, LPARAM data) {
    if (hook()) {
        DialogAnswer a = hook()(r);
        if (!check_answer(r, a)) return {};
        return a;
    }
    const DialogWay way = dialog_way();
    if (way == DialogWay::Hook) return {};
    detail::OwnerDisabled disabled(r.owner);
    if (way == DialogWay::Portal) {
        if (std::optional<DialogAnswer> a = detail::run_portal_dialog(r)) {
            if (!check_answer(r, *a)) return {};
            return *a;
        }
        // The portal could not be asked at all: our own dialog answers instead.
    }
    return detail::run_own_dialog(r, callback, data);
}

DialogRequest file_request(const OPENFILENAME& ofn, DialogKind kind) {
    DialogRequest r;
    r.kind = kind;
    r.owner = ofn.hwndOwner;
    r.title = ofn.lpstrTitle.empty() ? (kind == DialogKind::Open ? "Abrir" : "Salvar como") : ofn.lpstrTitle;
    r.filters = parse_dialog_filter(ofn.lpstrFilter);
    r.filter_index = r.filters.empty() ? 0 : int(ofn.nFilterIndex);
    if (!r.filters.empty() && (r.filter_index < 1 || r.filter_index > int(r.filters.size()))) r.filter_index = 1;
    // A name offered with a folder in it opens in that folder.
    std::string offered = ofn.lpstrFile.substr(0, ofn.lpstrFile.find('\0'));
    std::string folder = ofn.lpstrInitialDir;
    if (offered.find('/') != std::string::npos) {
        if (folder.empty() || offered.front() == '/') folder = folder_of(offered);
        offered = name_of(offered);
    }
    r.folder = start_folder(folder);
    r.file_name = kind == DialogKind::Save ? offered : std::string();
    r.default_extension = ofn.lpstrDefExt;
    r.flags = ofn.Flags;
    r.multiple = kind == DialogKind::Open && (ofn.Flags & OFN_ALLOWMULTISELECT);
    r.new_folder = kind == DialogKind::Save;
    return r;
}

BOOL file_dialog(OPENFILENAME* ofn, DialogKind kind) {
    if (!ofn) return FALSE;
    const DialogRequest r = file_request(*ofn, kind);
    DialogAnswer a = ask(r, nullptr, 0);
    if (!a.accepted || a.paths.empty()) return FALSE;
    if (a.paths.size() == 1) {
        ofn->lpstrFile = a.paths.front();
    } else {
        // Several files of one folder: the folder, then each name.
        ofn->lpstrFile = folder_of(a.paths.front());
        for (const std::string& p : a.paths) {
            ofn->lpstrFile += '\0';
            ofn->lpstrFile += name_of(p);
        }
    }
    ofn->lpstrFileTitle = name_of(a.paths.front());
    if (!r.filters.empty()) ofn->nFilterIndex = DWORD(a.filter_index > 0 ? a.filter_index : r.filter_index);
    return TRUE;
}

}  // namespace

std::vector<DialogFilter> parse_dialog_filter(const std::string& filter) {
    std::vector<DialogFilter> out;
    if (filter.empty()) return out;
    const std::vector<std::string> pieces = split(filter, '|');
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        DialogFilter f;
        f.description = pieces[i];
        for (const std::string& p : split(pieces[i + 1], ';'))
            if (std::string t = trim(p); !t.empty()) f.patterns.push_back(t);
        if (f.patterns.empty()) f.patterns.push_back("*");
        out.push_back(std::move(f));
    }
    return out;
}

void set_dialog_hook(DialogHook h) { hook() = std::move(h); }

DialogWay dialog_way() {
    if (!chosen_way()) chosen_way() = choose_way();
    return *chosen_way();
}

void set_dialog_way_for_testing(std::optional<DialogWay> way) { chosen_way() = way; }

BOOL GetOpenFileName(OPENFILENAME* ofn) { return file_dialog(ofn, DialogKind::Open); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return file_dialog(ofn, DialogKind::Save); }

PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFO* bi) {
    if (!bi) return nullptr;
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.owner = bi->hwndOwner;
    r.title = bi->lpszTitle;
    r.folder = start_folder({});
    r.flags = bi->ulFlags;
    r.new_folder = (bi->ulFlags & BIF_NEWDIALOGSTYLE) && !(bi->ulFlags & BIF_NONEWFOLDERBUTTON);
    DialogAnswer a;
    if (!hook() && dialog_way() == DialogWay::Own) {
        a = ask(r, bi->lpfn, bi->lParam);
    } else {
        // The other ways show no window of ours for the callback to talk to: a hidden
        // picker hears what it selects first, and the request opens there.
        if (bi->lpfn) detail::picker_start(r, bi->lpfn, bi->lParam);
        a = ask(r, nullptr, 0);
    }
    if (!a.accepted || a.paths.empty()) return nullptr;
    auto* item = new ITEMIDLIST{a.paths.front()};
    if (bi->pszDisplayName) *bi->pszDisplayName = item->path == "/" ? "/" : name_of(item->path);
    return item;
}

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, std::string* path) {
    if (!pidl || !path) return FALSE;
    *path = pidl->path;
    return TRUE;
}

void CoTaskMemFree(PIDLIST_ABSOLUTE pidl) { delete pidl; }

}  // namespace win

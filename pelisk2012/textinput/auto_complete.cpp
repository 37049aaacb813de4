/*
 * Completes the text of a box from column values held in memory. Opening runs one DISTINCT query
 * and copies its rows into two parallel lists, the values as fetched and their lower-case forms; a
 * completion searches the second and writes from the first. Key presses only set or clear a pause
 * flag, so they have to be reported before the text change that asks for a completion.
 */
#include "pelisk2012/textinput/auto_complete.h"

#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace pelisk {

bool is_plain_identifier(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

cTextEvents::cTextEvents() = default;

cTextEvents::~cTextEvents() { Texto_Finalizar(); }

bool cTextEvents::has_recordset() const { return rs_ && rs_->State() != 0; }

void cTextEvents::Texto_Inicializar(ado::Connection& connection, std::string_view table_name,
                                    std::string_view field_name) {
    try {
        // Both names are spliced into the SQL inside backticks. The check lets no backtick, space
        // or quote through, so a name cannot end its own quoting; an empty name is refused too.
        if (!is_plain_identifier(table_name) || !is_plain_identifier(field_name)) return;
        auto rs = vb::make_ref<ado::Recordset>();
        std::string sql = "SELECT DISTINCT `" + std::string(field_name) + "` FROM `" + std::string(table_name) + "`;";
        rs->Open(sql, connection, ado::adOpenKeyset, ado::adLockReadOnly);
        rs_ = rs;
        field_ = std::string(field_name);
        fetch();
    } catch (const vb::Error&) {
        rs_ = nullptr;
        values_.clear();
        folded_.clear();
    }
}

void cTextEvents::fetch() {
    values_.clear();
    folded_.clear();
    pos_ = 0;
    if (!rs_ || rs_->State() == 0) return;
    // BOF and EOF are both true only when there are no rows, and MoveFirst would raise an error
    // then.
    if (!(rs_->BOF() && rs_->EOF_())) rs_->MoveFirst();
    while (!rs_->EOF_()) {
        const auto& raw = rs_->Fields(0).raw();
        if (raw) {
            values_.push_back(*raw);
            folded_.push_back(vb::LCase(*raw));
        }
        rs_->MoveNext();
    }
}

void cTextEvents::Texto_Verificar(std::int16_t key_ascii) { suppress_ = key_ascii == 8; }

void cTextEvents::key_down(std::int16_t key_code) {
    if (key_code == 46) suppress_ = true;
}

void cTextEvents::Texto_AutoCompletar(textinput::EditTarget& box) {
    try {
        std::string typed = box.text();
        if (typed.empty() || suppress_ || !rs_) return;
        auto p = static_cast<std::int32_t>(vb::Len(typed));
        std::string want = vb::LCase(typed);
        std::size_t found = folded_.size();
        // The search includes the last value found and does not wrap round: a miss resets the
        // position, so only the next character searches from the top.
        for (std::size_t i = pos_; i < folded_.size(); ++i) {
            if (folded_[i].compare(0, want.size(), want) == 0) {
                found = i;
                break;
            }
        }
        if (found == folded_.size()) {
            pos_ = 0;
            return;
        }
        pos_ = found;
        // Setting the text completes once more, nested, from the value just found: it finds
        // it again and sets the same text, which the box does not report as a change.
        box.set_text(values_[found]);
        box.set_sel_start(p);
        // The full length is more than remains after the caret and is cut at the text's end: for
        // "B" completed to "Bruno" the caret is at 1, 5 is asked for and "runo" is selected.
        box.set_sel_length(static_cast<std::int32_t>(vb::Len(values_[found])));
    } catch (const vb::Error&) {
    }
}

void cTextEvents::Texto_Finalizar() {
    try {
        if (rs_ && rs_->State() != 0) rs_->Close();
    } catch (const vb::Error&) {
    }
    rs_ = nullptr;
}

void cTextEvents::Texto_AtualizarDados() {
    if (!rs_) vb::raise(vb::ErrorNumber::ObjectVariableNotSet, "cTextEvents.Texto_AtualizarDados");
    rs_->Requery();
    fetch();
}

}  // namespace pelisk

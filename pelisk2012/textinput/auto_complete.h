#pragma once
// cTextEvents: completion of a text box from the distinct values of one database column.
// The values are fetched once; each typed character looks for the first value from the
// current record on that begins with the typed text (letter case ignored), puts it into
// the box and selects the added part. The search runs here over the fetched values, so no
// criterion is ever built from typed text; table and column names must be plain
// identifiers ([A-Za-z0-9_]+) and are quoted as such.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pelisk2012/textinput/edit_target.h"
#include "platform/com/object.h"

namespace ado {
class Connection;
class Recordset;
}  // namespace ado

namespace pelisk {

class cTextEvents : public com::Object {
public:
    cTextEvents();
    ~cTextEvents() override;

    // Completes the box's text (nothing while paused, or when nothing matches; a failed
    // search starts again at the first value).
    void Texto_AutoCompletar(textinput::EditTarget& box);
    // Closes and releases the recordset; harmless without one.
    void Texto_Finalizar();
    // Fetches the distinct values of `field_name` in `table_name`; any failure leaves no
    // recordset, and every completion then does nothing.
    void Texto_Inicializar(ado::Connection& connection, std::string_view table_name, std::string_view field_name);
    // The character of a key press: Backspace (8) pauses completion, any other resumes it.
    void Texto_Verificar(std::int16_t key_ascii);
    // A key going down: Delete (46) pauses completion too.
    void key_down(std::int16_t key_code);
    // Runs the query again (values added since show up); error 91 without a recordset.
    void Texto_AtualizarDados();

    // What tests look at.
    bool has_recordset() const;
    bool paused() const { return suppress_; }
    std::size_t value_count() const { return values_.size(); }
    // The current record (0-based); value_count() at the end.
    std::size_t position() const { return pos_; }

private:
    void fetch();

    vb::Ref<ado::Recordset> rs_;
    std::string field_;
    std::vector<std::string> values_;   // as fetched; NULLs are skipped
    std::vector<std::string> folded_;   // the same in lower case, for the search
    std::size_t pos_ = 0;
    bool suppress_ = false;
};

// True for a plain SQL identifier: [A-Za-z0-9_]+.
bool is_plain_identifier(std::string_view name);

}  // namespace pelisk
